// Reads of the image through the window a walk downwards fills: the same
// bytes as the file holds, whatever the read's place against the window,
// and never older than the last write or the last wait.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "machine/disk_files.h"
#include "tests/support/files.h"

namespace {

using machine::DiskImage;
using machine::ImageReadAhead;

class ImageReadAheadTest : public ::testing::Test {
protected:
    // Tracks of 17 sectors, which do not divide the window, and more of
    // them than three windows hold.
    static constexpr size_t track = 17 * 512;
    static constexpr size_t tracks = 3 * ImageReadAhead::window_bytes / track + 5;

    void SetUp() override {
        bytes_.resize(track * tracks);
        std::mt19937 random(7);
        for (char& b : bytes_) b = char(random());
        testsupport::write_file(path(), bytes_);
    }
    std::filesystem::path path() const { return dir_.path() / "disk-c.img"; }
    std::string read(DiskImage& image, size_t t) {
        std::string got(track, '\0');
        EXPECT_TRUE(image.read(t * track, {reinterpret_cast<uint8_t*>(got.data()), track})) << "track " << t;
        return got;
    }
    std::string expected(size_t t) const { return bytes_.substr(t * track, track); }
    // Another program's write into the file.
    void outside_write(size_t t, char fill) {
        int fd = ::open(path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::string data(track, fill);
        ASSERT_EQ(::pwrite(fd, data.data(), track, off_t(t * track)), ssize_t(track));
        ::close(fd);
    }

    testsupport::TempDir dir_;
    std::string bytes_;
};

TEST_F(ImageReadAheadTest, AWalkDownReadsWhatTheFileHoldsDownToItsStart) {
    DiskImage image(path(), bytes_.size(), track);
    for (size_t t = tracks; t-- > 0;) ASSERT_EQ(read(image, t), expected(t)) << "track " << t;
}

TEST_F(ImageReadAheadTest, RetriesStepsUpAndJumpsReadTheFileToo) {
    DiskImage image(path(), bytes_.size(), track);
    const size_t order[] = {tracks - 1, tracks - 2, tracks - 2, tracks - 1, 20, 19, 30, 3, 2, 2, 1, 0, tracks - 1, 0};
    for (size_t t : order) ASSERT_EQ(read(image, t), expected(t)) << "track " << t;
}

TEST_F(ImageReadAheadTest, AReadAfterAWriteSeesTheWrite) {
    DiskImage image(path(), bytes_.size(), track);
    read(image, 40);
    read(image, 39);  // the window now holds the tracks below
    const std::string fill(track, 'W');
    ASSERT_TRUE(image.write(38 * track, {reinterpret_cast<const uint8_t*>(fill.data()), track}));
    EXPECT_EQ(read(image, 38), fill);
    EXPECT_EQ(read(image, 37), expected(37));
}

TEST_F(ImageReadAheadTest, AReadAfterAWaitSeesAnotherProgramsWrite) {
    DiskImage image(path(), bytes_.size(), track);
    read(image, 40);
    read(image, 39);
    outside_write(38, 'E');
    image.forget_extent();  // what the machine does at each wait for a key
    EXPECT_EQ(read(image, 38), std::string(track, 'E'));
}

// A drive of 63-sector tracks read as the Surface Analysis reads one: the
// tracks from the top down, each in pieces of at most 25 sectors upwards.
TEST(ImageReadAheadPieces, PiecesOfALongTrackReadUpwardsInAWalkDown) {
    constexpr size_t track = 63 * 512, tracks = 3 * ImageReadAhead::window_bytes / track + 3;
    testsupport::TempDir dir;
    std::string bytes(track * tracks, '\0');
    std::mt19937 random(11);
    for (char& b : bytes) b = char(random());
    testsupport::write_file(dir.path() / "disk-c.img", bytes);
    DiskImage image(dir.path() / "disk-c.img", bytes.size(), track);
    for (size_t t = tracks; t-- > 0;)
        for (size_t first = 0; first < 63; first += 25) {
            const size_t n = std::min<size_t>(25, 63 - first) * 512, at = t * track + first * 512;
            std::string got(n, '\0');
            ASSERT_TRUE(image.read(at, {reinterpret_cast<uint8_t*>(got.data()), n}));
            ASSERT_EQ(got, bytes.substr(at, n)) << "track " << t << " from sector " << first + 1;
        }
}

}  // namespace
