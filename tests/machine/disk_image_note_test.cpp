// What the track store keeps of its image (size and modification time as
// pcmaint last wrote it), stores of the first version, and the tracks of
// an image made elsewhere.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/disk_files.h"
#include "tests/machine/disk_rig.h"

namespace {

using disktest::DiskRig;
using disktest::drive;
using machine::ImageChange;
namespace fs = std::filesystem;

// Another program's write: new bytes, and a modification time of its own
// (an emulator writes long after pcmaint did; the clock's granularity
// must not hide it here).
void outside_write(const DiskRig& rig, uint16_t c, uint8_t h, uint8_t n) {
    rig.fill_sector(c, h, n, 'E');
    struct stat st {};
    ASSERT_EQ(::stat(rig.drive_spec().image.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 7;
    ASSERT_EQ(::utimensat(AT_FDCWD, rig.drive_spec().image.c_str(), times, 0), 0);
}

std::vector<uint8_t> id_table(int sectors) {
    std::vector<uint8_t> t(512);
    for (int i = 0; i < sectors; ++i) t[size_t(2 * i + 1)] = uint8_t(i + 1);
    return t;
}

std::string header_bytes(const fs::path& store, size_t at, size_t n) {
    return disktest::read_file(store).substr(at, n);
}

void poke(const fs::path& p, size_t offset, const std::string& bytes) {
    std::string s = disktest::read_file(p);
    s.replace(offset, bytes.size(), bytes);
    disktest::write_file(p, s);
}

ImageChange change_at_open(DiskRig& rig) { return rig.m().disks().drive(0x80)->image_change_at_open(); }

TEST(DiskImageNote, ANewStoreKnowsItsImageAndSeesAnotherProgramsWrite) {
    DiskRig rig(0xFC, drive(10, 2, 17));
    EXPECT_EQ(folder::inspect_drive(rig.drive_spec()).image_change, ImageChange::unchanged);
    EXPECT_EQ(change_at_open(rig), ImageChange::unchanged);

    outside_write(rig, 4, 1, 3);
    EXPECT_EQ(folder::inspect_drive(rig.drive_spec()).image_change, ImageChange::changed);
    rig.start();
    EXPECT_EQ(change_at_open(rig), ImageChange::changed);
    // Reading changes nothing of what the store knows.
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(rig.call(0x02, 1, 4, 3, 1, buf).ah, 0x00);
    rig.start();
    EXPECT_EQ(change_at_open(rig), ImageChange::changed);

    // Once pcmaint writes the image, the stamp is its own again: at the
    // next key wait, or when the run ends.
    std::vector<uint8_t> ids = id_table(17);
    EXPECT_EQ(rig.call(0x05, 17, 2, 1, 0, ids).ah, 0x00);
    EXPECT_EQ(header_bytes(rig.drive_spec().track_store, 40, 1), "\x02") << "a write under way";
    rig.m().waiting_for_key();
    EXPECT_EQ(header_bytes(rig.drive_spec().track_store, 40, 1), "\x01");
    EXPECT_EQ(folder::inspect_drive(rig.drive_spec()).image_change, ImageChange::unchanged);
    outside_write(rig, 4, 1, 3);
    EXPECT_EQ(rig.call(0x05, 17, 2, 1, 1, ids).ah, 0x00);
    rig.start();  // the run ends
    EXPECT_EQ(change_at_open(rig), ImageChange::unchanged);
}

TEST(DiskImageNote, ARunKilledWhileWritingLeavesNoStampThatLooksForeign) {
    DiskRig rig(0xFC, drive(10, 2, 17));
    // As a run killed between its write and its next key wait leaves it.
    poke(rig.drive_spec().track_store, 40, "\x02");
    outside_write(rig, 1, 0, 1);
    EXPECT_EQ(folder::inspect_drive(rig.drive_spec()).image_change, ImageChange::unknown);
    rig.start();
    EXPECT_EQ(change_at_open(rig), ImageChange::unknown);
}

TEST(DiskImageNote, AStoreOfTheFirstVersionLoadsAndIsStampedAtTheNextWrite) {
    DiskRig rig(0xFC, drive(10, 2, 17, 3, {{6, 1}}));
    const fs::path store = rig.drive_spec().track_store;
    // Version 1: the same header without the image note.
    poke(store, 8, std::string("\x01\x00\x00\x00", 4));
    poke(store, 40, std::string(24, '\0'));
    const std::string records = disktest::read_file(store).substr(128);
    rig.start();
    EXPECT_EQ(change_at_open(rig), ImageChange::unknown);
    folder::DriveFormatState s = folder::inspect_drive(rig.drive_spec());
    EXPECT_EQ(s.image_change, ImageChange::unknown);
    EXPECT_EQ(s.formatted, 20u);
    EXPECT_EQ(s.with_bad_marks, 1u);
    std::vector<uint8_t> buf(512);
    EXPECT_EQ(rig.call(0x02, 1, 6, 1, 1, buf).ah, 0x0A);
    EXPECT_EQ(disktest::read_file(store).substr(0, 12), std::string("PCMTRACK\x01\x00\x00\x00", 12))
        << "reading leaves it as it was";

    std::vector<uint8_t> ids = id_table(17);
    EXPECT_EQ(rig.call(0x05, 17, 9, 1, 1, ids).ah, 0x00);
    rig.start();
    EXPECT_EQ(disktest::read_file(store).substr(8, 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(change_at_open(rig), ImageChange::unchanged);
    // The records are the first version's, but for the track formatted.
    const std::string now = disktest::read_file(store).substr(128);
    for (uint32_t t = 0; t < 20; ++t) {
        if (t != 9 * 2 + 1) {
            EXPECT_EQ(now.substr(t * 128, 128), records.substr(t * 128, 128)) << t;
        }
    }
}

TEST(DiskStoreCreate, TracksOfFormatUnknownReadAsSequentialAndCountApart) {
    for (uint8_t model : {uint8_t(0xFC), uint8_t(0xFE)}) {
        DiskRig rig(model, drive(6, 2, 17, folder::interleave_unknown, {{3, 1}}));
        folder::DriveFormatState s = folder::inspect_drive(rig.drive_spec());
        EXPECT_EQ(s.tracks, 12u);
        EXPECT_EQ(s.format_unknown, 11u);
        EXPECT_EQ(s.formatted, 1u) << "the marked track";
        EXPECT_EQ(s.with_bad_marks, 1u);
        EXPECT_EQ(s.interleave, 1);
        std::vector<uint8_t> buf(17 * 512);
        rig.fill_sector(2, 1, 9, 'x');
        EXPECT_EQ(rig.call(0x02, 17, 2, 1, 1, buf).ah, 0x00);
        EXPECT_EQ(buf[8 * 512], 'x');
        EXPECT_EQ(rig.call(0x02, 1, 3, 1, 1, buf).ah, model == 0xFC ? 0x0A : 0x0B);
        // A format makes it a track of known format.
        if (model == 0xFC) {
            std::vector<uint8_t> ids = id_table(17);
            EXPECT_EQ(rig.call(0x05, 17, 0, 1, 0, ids).ah, 0x00);
            s = folder::inspect_drive(rig.drive_spec());
            EXPECT_EQ(s.format_unknown, 10u);
            EXPECT_EQ(s.formatted, 2u);
        }
    }
}

}  // namespace

namespace {

TEST(DiskImageNote, TheNoteLeavesTheEmulatorsNameInTheHeader) {
    DiskRig rig(0xFC, drive(10, 2, 17));
    machine::mark_emulator_writer(rig.drive_spec().track_store, "qemu");
    rig.start();
    std::vector<uint8_t> ids = id_table(17);
    EXPECT_EQ(rig.call(0x05, 17, 2, 1, 0, ids).ah, 0x00);
    rig.start();
    EXPECT_EQ(machine::emulator_writer(rig.drive_spec().track_store), "qemu");
    EXPECT_EQ(header_bytes(rig.drive_spec().track_store, 40, 1), "\x01");
}

}  // namespace

namespace {

// Another program cuts the image shorter while a program runs: reads of
// what is gone fail with a controller failure, the rest still read, and
// the program goes on.
TEST(DiskImageCut, ReadsPastTheEndFailAndTheProgramGoesOn) {
    DiskRig rig(0xFC, drive(10, 2, 17));
    rig.start();
    std::vector<uint8_t> buf(512);
    ASSERT_EQ(rig.call(0x02, 1, 9, 1, 1, buf).ah, 0x00);
    // Half the image left: cylinders 0-4.
    ASSERT_EQ(::truncate(rig.drive_spec().image.c_str(), off_t(5 * 2 * 17 * 512)), 0);
    platform::Regs gone = rig.call(0x02, 1, 9, 1, 1, buf);
    EXPECT_TRUE(gone.cf);
    EXPECT_EQ(gone.ah, 0x20);
    EXPECT_EQ(rig.call(0x02, 1, 4, 1, 1, buf).ah, 0x00);
}

}  // namespace
