// Writes of the image: where they land, holes, an image cut shorter by
// another program, and the file's modification time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "machine/disk_files.h"
#include "tests/machine/disk_rig.h"
#include "tests/support/files.h"

namespace {

using machine::DiskImage;
namespace fs = std::filesystem;

constexpr uint64_t stretch = 2 << 20;

// A file of `bytes` of data (no hole), byte i holding i % 251.
struct DataFile {
    testsupport::TempDir tmp;
    fs::path path = tmp.path() / "disk.img";
    std::string bytes;
    int fd = -1;
    explicit DataFile(uint64_t n) : bytes(n, '\0') {
        for (size_t i = 0; i < n; ++i) bytes[i] = char(i % 251);
        testsupport::write_file(path, bytes);
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~DataFile() { ::close(fd); }
    std::string now() const { return testsupport::read_file(path); }
    int64_t modified_s() const {
        struct stat st {};
        ::fstat(fd, &st);
        return st.st_mtim.tv_sec;
    }
    void set_modified_s(int64_t s) const {
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(s), 0}};
        ASSERT_EQ(::futimens(fd, times), 0);
    }
};

struct Write {
    uint64_t offset;
    size_t n;
};

// Tracks of 17 and 63 sectors, across a page, across a stretch, at the end.
const Write writes[] = {
    {0, 17 * 512}, {3 * 17 * 512, 17 * 512}, {4096 - 512, 1024}, {stretch - 512, 17 * 512},
    {100 * 512, 63 * 512}, {3 * stretch - 63 * 512, 63 * 512},
};

TEST(DiskImageWrite, WritesLandWhereTheyAreAimedAndNowhereElse) {
    DataFile file(3 * stretch);
    DiskImage image(file.path, 3 * stretch, 17 * 512);
    std::string want = file.bytes;
    uint8_t byte = 0xA0;
    for (const Write& w : writes) {
        const std::vector<uint8_t> data(w.n, ++byte);
        EXPECT_TRUE(image.write(w.offset, data)) << w.offset;
        want.replace(w.offset, w.n, w.n, char(byte));
        // In the file at once, for every reader.
        EXPECT_EQ(file.now(), want) << w.offset;
    }
}

TEST(DiskImageWrite, ZerosOverAHoleLeaveItAndDataBeforeItDoNotFillIt) {
    DataFile file(stretch);
    ASSERT_EQ(::ftruncate(file.fd, off_t(3 * stretch)), 0);
    if (::lseek(file.fd, off_t(stretch), SEEK_HOLE) != off_t(stretch)) GTEST_SKIP() << "no holes on this file system";
    DiskImage image(file.path, 3 * stretch, 17 * 512);
    EXPECT_TRUE(image.write(stretch + 8704, std::vector<uint8_t>(17 * 512, 0)));
    EXPECT_TRUE(image.write(512, std::vector<uint8_t>(17 * 512, 0xF6)));
    EXPECT_EQ(::lseek(file.fd, off_t(stretch), SEEK_DATA), -1);
    EXPECT_EQ(errno, ENXIO);
}

// Another program cuts the image shorter: a write past the new end
// lengthens the file again, one before it lands in place; the program
// goes on.
TEST(DiskImageWrite, AnImageCutShorterIsWrittenPastItsEnd) {
    DataFile file(3 * stretch);
    DiskImage image(file.path, 3 * stretch, 17 * 512);
    const std::vector<uint8_t> data(17 * 512, 0xF6);
    ASSERT_TRUE(image.write(2 * stretch + 8704, data));
    ASSERT_EQ(::truncate(file.path.c_str(), off_t(stretch)), 0);
    ASSERT_TRUE(image.write(2 * stretch + 8704, data));
    ASSERT_TRUE(image.write(8704, data));
    std::string want = file.bytes.substr(0, stretch);
    want.replace(8704, data.size(), data.size(), char(0xF6));
    want.resize(2 * stretch + 8704, '\0');
    want.append(data.size(), char(0xF6));
    EXPECT_EQ(file.now(), want);
}

// Every write stamps the file, after a wait as before it.
TEST(DiskImageWrite, AWriteStampsTheFileAndAgainAfterAWait) {
    constexpr int64_t long_ago = 946684800;  // 2000-01-01
    DataFile file(stretch);
    DiskImage image(file.path, stretch, 17 * 512);
    const std::vector<uint8_t> data(17 * 512, 0x11);
    file.set_modified_s(long_ago);
    ASSERT_TRUE(image.write(0, data));
    EXPECT_GT(file.modified_s(), long_ago);
    image.forget_extent();
    file.set_modified_s(long_ago);
    ASSERT_TRUE(image.write(512, data));
    EXPECT_GT(file.modified_s(), long_ago);
}

// The AT's format over an image of data (one made elsewhere, say): the
// track reads as zeros, its neighbours as they were, in this run and the
// next.
TEST(DiskImageWrite, AnAtFormatOverAnImageOfData) {
    disktest::DiskRig rig(0xFC, disktest::drive(64, 4, 17, std::nullopt));
    const machine::DriveSpec& drive = rig.drive_spec();
    disktest::write_file(drive.image, std::string(64 * 4 * 17 * 512, 'D'));
    rig.start();
    std::vector<uint8_t> table(512);
    for (int i = 0; i < 17; ++i) table[size_t(2 * i + 1)] = uint8_t(i + 1);
    for (uint16_t c : {uint16_t(1), uint16_t(40)})
        for (uint8_t h = 0; h < 4; ++h) EXPECT_EQ(rig.call(0x05, 17, c, 1, h, table).ah, 0x00);
    for (int run = 0; run < 2; ++run) {
        for (uint16_t c : {uint16_t(1), uint16_t(40)})
            for (uint8_t n = 1; n <= 17; ++n) {
                EXPECT_EQ(rig.sector_bytes(c, 0, n), std::string(512, '\0')) << c << " " << int(n);
                EXPECT_EQ(rig.sector_bytes(c, 3, n), std::string(512, '\0')) << c << " " << int(n);
            }
        EXPECT_EQ(rig.sector_bytes(0, 3, 17), std::string(512, 'D'));
        EXPECT_EQ(rig.sector_bytes(2, 0, 1), std::string(512, 'D'));
        EXPECT_EQ(rig.sector_bytes(41, 0, 1), std::string(512, 'D'));
        rig.start();
    }
}

}  // namespace
