// The drive files a new machine gets: made, inspected, and refused by the
// machine and by inspect_drive when damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "folder/drive_files.h"
#include "machine/disk_files.h"
#include "machine/disk_format.h"
#include "tests/machine/disk_rig.h"

using disktest::DiskRig;
using disktest::drive;
using disktest::read_file;
using disktest::write_file;
using machine::DefectOp;
using machine::DefectSpec;
using machine::LoadError;

namespace fs = std::filesystem;

namespace {

// Member order matters: dir is initialised from tmp, so tmp must stay declared first.
struct Folder {
    testsupport::TempDir tmp;
    fs::path dir = tmp.path();
    // Only fills in a spec and touches no file. The geometry goes in unchecked, which lets
    // ImpossibleGeometryIsRefused pass values no drive can have.
    machine::DriveSpec drive_spec(uint16_t c, uint8_t h, uint8_t s) const {
        machine::DriveSpec d;
        d.image = dir / "disk-c.img";
        d.track_store = dir / "disk-c.tracks";
        d.cylinders = c;
        d.heads = h;
        d.sectors = s;
        return d;
    }
};

}  // namespace

TEST(DriveFilesCreate, DefaultDriveCIsSparseFormattedAtInterleave3WithItsMarks) {
    Folder f;
    machine::DriveSpec drive_spec = f.drive_spec(615, 4, 17);
    folder::create_drive_files(drive_spec, 0xFC, 3, {{301, 2}});
    struct stat st {};
    ASSERT_EQ(::stat(drive_spec.image.c_str(), &st), 0);
    // 615 * 4 * 17 * 512 is 21,411,840 bytes, the size a program sees whether or not the blocks
    // are allocated.
    EXPECT_EQ(st.st_size, 615LL * 4 * 17 * 512);
    // st_blocks counts units of 512 bytes. The bound of 1 MiB holds only on a file system that
    // supports holes.
    EXPECT_LT(st.st_blocks * 512, 1024 * 1024);  // sparse
    // A header of 128 bytes, then one record of 128 bytes for each of the 2460 tracks.
    EXPECT_EQ(fs::file_size(drive_spec.track_store), 128u + 615u * 4 * 128);

    auto s = folder::inspect_drive(drive_spec);
    EXPECT_EQ(s.tracks, 2460u);
    // The marked track counts as formatted too, so the total is 2460 and not 2459.
    EXPECT_EQ(s.formatted, 2460u);
    EXPECT_EQ(s.with_bad_marks, 1u);
    EXPECT_EQ(s.interleave, 3);

    // What the default machine's first Surface Analysis meets.
    drive_spec.defects = {DefectSpec{100, 2, 0, DefectOp::read, 0x10, 0}};
    machine::MachineConfig config;
    config.folder = f.dir;
    config.model = 0xFC;
    config.cmos_file = f.dir / "cmos.bin";
    config.clock_offset_file = f.dir / "clock-offset";
    config.fixed_clock = std::chrono::sys_days{std::chrono::year{1987} / 1 / 1};
    // The machine gets a CMOS file of 64 zero bytes and a fixed clock, so the result does not hang
    // on the host's time.
    write_file(config.cmos_file, std::string(64, '\0'));
    config.disks[0] = drive_spec;
    machine::Machine m(config);
    std::vector<uint8_t> buf(17 * 512);
    auto read = [&](uint16_t c, uint8_t h) {
        platform::Regs r;
        // INT 13h read of a whole track. CH takes the low eight bits of the cylinder, and bits 6-7
        // of CL take the upper two above the starting sector 1. Cylinder 301 (0x12D) gives CH 0x2D
        // and CL 0x41; cylinder 614 (0x266) gives CH 0x66 and CL 0x81.
        r.ah = 0x02;
        r.al = 17;
        r.ch = uint8_t(c);
        r.cl = uint8_t((c >> 2 & 0xC0) | 1);
        r.dh = h;
        r.dl = 0x80;
        m.disks().int13(r, buf);
        return r.ah;
    };
    EXPECT_EQ(read(301, 2), 0x0A);
    // The defect was given with sector 0, meaning the whole track, so a read from sector 1 meets
    // it and returns the status set in the spec. The image itself is not altered for this.
    EXPECT_EQ(read(100, 2), 0x10);
    EXPECT_EQ(read(614, 3), 0x00);
    EXPECT_EQ(read(0, 0), 0x00);
}

TEST(DriveFilesCreate, XtMarksTheTrackBadAsAWhole) {
    DiskRig rig(0xFE, drive(20, 2, 17, 4, {{5, 1}, {19, 0}}));
    std::vector<uint8_t> buf(512);
    // Model 0xFE reports 0x0B, bad track, where model 0xFC reports 0x0A, bad sector, for a mark
    // made by the same call.
    EXPECT_EQ(rig.call(0x02, 1, 5, 1, 1, buf).ah, 0x0B);
    EXPECT_EQ(rig.call(0x02, 1, 19, 1, 0, buf).ah, 0x0B);
    // The other head of cylinder 5 still reads, so a mark covers one track and not the cylinder.
    EXPECT_EQ(rig.call(0x02, 1, 5, 1, 0, buf).ah, 0x00);
    auto s = folder::inspect_drive(rig.drive_spec());
    EXPECT_EQ(s.formatted, 40u);
    EXPECT_EQ(s.with_bad_marks, 2u);
    EXPECT_EQ(s.interleave, 4);
}

TEST(DriveFilesCreate, UnformattedDriveReadsAsUnformattedExceptItsMarkedTracks) {
    DiskRig rig(0xFC, drive(8, 3, 26, std::nullopt, {{2, 2}}));
    std::vector<uint8_t> buf(26 * 512);
    // With no interleave given the track has no sector IDs, and the read ends in 0x04, sector not
    // found.
    EXPECT_EQ(rig.call(0x02, 26, 0, 1, 0, buf).ah, 0x04);
    EXPECT_EQ(rig.call(0x02, 26, 2, 1, 2, buf).ah, 0x0A);
    auto s = folder::inspect_drive(rig.drive_spec());
    EXPECT_EQ(s.tracks, 24u);
    // A mark has to be held in sector IDs, so the marked track is the one formatted track of the
    // 24. Its interleave of 1 then stands for the whole drive below.
    EXPECT_EQ(s.formatted, 1u);
    EXPECT_EQ(s.with_bad_marks, 1u);
    EXPECT_EQ(s.interleave, 1);

    machine::DriveSpec bare = rig.drive_spec();
    // The store must go first, because create_drive_files leaves an existing one alone and the
    // marked track would survive.
    fs::remove(bare.track_store);
    folder::create_drive_files(bare, 0xFC, std::nullopt, {});
    s = folder::inspect_drive(bare);
    EXPECT_EQ(s.formatted, 0u);
    EXPECT_EQ(s.with_bad_marks, 0u);
    // With no formatted track there is nothing to take an interleave from, so the optional is
    // empty.
    EXPECT_FALSE(s.interleave);
}

TEST(DriveFilesCreate, NeverOverwritesAndRefusesMarksOffTheDrive) {
    Folder f;
    machine::DriveSpec drive_spec = f.drive_spec(10, 2, 17);
    // Four bytes are far from the right image size, yet creation neither replaces nor refuses the
    // file and still writes the missing store.
    write_file(drive_spec.image, "mine");
    folder::create_drive_files(drive_spec, 0xFC, 3, {});
    EXPECT_EQ(read_file(drive_spec.image), "mine");
    std::string store = read_file(drive_spec.track_store);
    folder::create_drive_files(drive_spec, 0xFC, 5, {{1, 1}});
    EXPECT_EQ(read_file(drive_spec.track_store), store);
    EXPECT_EQ(read_file(drive_spec.image), "mine");

    fs::remove(drive_spec.track_store);
    // Cylinders run 0-9 and heads 0-1 here, so each mark is one past the end.
    EXPECT_THROW(folder::create_drive_files(drive_spec, 0xFC, 3, {{10, 0}}), LoadError);
    EXPECT_THROW(folder::create_drive_files(drive_spec, 0xFC, 3, {{0, 2}}), LoadError);
    EXPECT_FALSE(fs::exists(drive_spec.track_store));
    // The one entry left is the image, so a refused call leaves no half-made store or temporary
    // file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir), fs::directory_iterator()), 1);
}

TEST(DriveFilesInspect, InterleaveIsMixedOnceATrackDiffers) {
    DiskRig rig(0xFE, drive(6, 2, 17, 2));
    EXPECT_EQ(folder::inspect_drive(rig.drive_spec()).interleave, 2);
    // Function 05h on this model takes the interleave in AL. Only cylinder 3 head 1 changes from 2
    // to 5, which is enough to leave no common value.
    rig.call(0x05, 5, 3, 1, 1);
    auto s = folder::inspect_drive(rig.drive_spec());
    EXPECT_FALSE(s.interleave);
    EXPECT_EQ(s.formatted, 12u);
    // Function 07h formats from the given cylinder to the end of the drive. Starting at 0 it
    // covers all 12 tracks, so they agree again.
    rig.call(0x07, 5, 0, 1, 0);
    EXPECT_EQ(folder::inspect_drive(rig.drive_spec()).interleave, 5);
}

// ---- damaged or mismatching files ----------------------------------------------

struct Damage {
    const char* what;
    // Runs on the finished files. It gets a const spec, so the damage is on disk while the
    // configuration still describes the sound drive.
    std::function<void(const machine::DriveSpec&)> harm;
    const char* file;
    LoadError::Kind kind;
    // Compared whole, so a change in the wording of a fault must be made here too.
    const char* fault;
};

class DriveFilesDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(DriveFilesDamage, IsRefusedNamingTheFileAndChangesNothing) {
    const Damage& d = GetParam();
    Folder f;
    machine::DriveSpec drive_spec = f.drive_spec(10, 2, 17);
    folder::create_drive_files(drive_spec, 0xFC, 3, {});
    d.harm(drive_spec);
    // Taken after the harm, so the later comparison shows changes made by loading. A missing file
    // reads as an empty text, and one re-created with contents would differ.
    std::string image = fs::exists(drive_spec.image) ? read_file(drive_spec.image) : "";
    std::string store = fs::exists(drive_spec.track_store) ? read_file(drive_spec.track_store) : "";
    machine::MachineConfig config;
    config.folder = f.dir;
    config.cmos_file = f.dir / "cmos.bin";
    config.clock_offset_file = f.dir / "clock-offset";
    config.fixed_clock = std::chrono::sys_days{std::chrono::year{1987} / 1 / 1};
    write_file(config.cmos_file, std::string(64, '\0'));
    config.disks[0] = drive_spec;
    try {
        machine::Machine m(config);
        ADD_FAILURE() << d.what << ": loaded";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.file, f.dir / d.file) << d.what;
        EXPECT_EQ(e.kind, d.kind) << d.what;
        EXPECT_EQ(e.fault, d.fault) << d.what;
    }
    // The same files must be refused without a machine as well; here only the exception type is
    // checked.
    EXPECT_THROW(folder::inspect_drive(drive_spec), LoadError) << d.what;
    EXPECT_EQ(fs::exists(drive_spec.image) ? read_file(drive_spec.image) : "", image) << d.what;
    EXPECT_EQ(fs::exists(drive_spec.track_store) ? read_file(drive_spec.track_store) : "", store) << d.what;
}

namespace {
// Overwrites bytes in place and keeps the file length, provided they fit before the end. A zero
// byte needs a string built with an explicit length, since a plain literal ends at the zero.
void poke(const fs::path& p, size_t offset, std::string bytes) {
    std::string s = read_file(p);
    s.replace(offset, bytes.size(), bytes);
    write_file(p, s);
}
machine::DriveSpec other_geometry(machine::DriveSpec s) {
    s.heads = 3;
    return s;
}
}  // namespace

// The sound store for 10x2x17 is 128 + 20 * 128 = 2688 bytes, and the record of a track starts at
// 128 + (cylinder * 2 + head) * 128. Record 5 is therefore cylinder 2 head 1, and record 19 is
// cylinder 9 head 1. Byte 0 of a record is its kind and byte 1 its count of IDs.
INSTANTIATE_TEST_SUITE_P(
    Files, DriveFilesDamage,
    ::testing::Values(
        Damage{"missing store", [](auto& s) { fs::remove(s.track_store); }, "disk-c.tracks", LoadError::missing,
               "missing"},
        Damage{"missing image", [](auto& s) { fs::remove(s.image); }, "disk-c.img", LoadError::missing, "missing"},
        Damage{"short image", [](auto& s) { fs::resize_file(s.image, 10 * 2 * 17 * 512 - 1); }, "disk-c.img",
               LoadError::damaged, "image is 174079 bytes, 174080 expected"},
        Damage{"bad magic", [](auto& s) { poke(s.track_store, 0, "X"); }, "disk-c.tracks", LoadError::damaged,
               "not a track store"},
        Damage{"version", [](auto& s) { poke(s.track_store, 8, "\x03"); }, "disk-c.tracks", LoadError::damaged,
               "track store version 3 not known"},
        Damage{"geometry", [](auto& s) { poke(s.track_store, 15, "\x11\x00"); poke(s.track_store, 15, "\x12"); },
               "disk-c.tracks", LoadError::damaged, "track store geometry 10x2x18 differs from machine.toml (10x2x17)"},
        Damage{"long store", [](auto& s) { fs::resize_file(s.track_store, 128 + 20 * 128 + 1); }, "disk-c.tracks",
               LoadError::damaged, "track store is 2689 bytes, 2688 expected"},
        Damage{"short store", [](auto& s) { fs::resize_file(s.track_store, 128 + 19 * 128); }, "disk-c.tracks",
               LoadError::damaged, "track store is 2560 bytes, 2688 expected"},
        Damage{"header only half", [](auto& s) { fs::resize_file(s.track_store, 60); }, "disk-c.tracks",
               LoadError::damaged, "too short for a track store"},
        Damage{"record kind", [](auto& s) { poke(s.track_store, 128 + 5 * 128, "\x07"); }, "disk-c.tracks",
               LoadError::damaged, "damaged track record for cylinder 2 head 1"},
        Damage{"record count", [](auto& s) { poke(s.track_store, 128 + 128 + 1, "\x10"); }, "disk-c.tracks",
               LoadError::damaged, "damaged track record for cylinder 0 head 1"},
        Damage{"unformatted with IDs", [](auto& s) { poke(s.track_store, 128, std::string("\0", 1)); }, "disk-c.tracks",
               LoadError::damaged, "damaged track record for cylinder 0 head 0"},
        Damage{"bytes past the IDs", [](auto& s) { poke(s.track_store, 128 + 19 * 128 + 127, "\x01"); },
               "disk-c.tracks", LoadError::damaged, "damaged track record for cylinder 9 head 1"}));

TEST(DriveFilesDamage, StoreOfAnotherGeometryThanMachineToml) {
    Folder f;
    machine::DriveSpec drive_spec = f.drive_spec(10, 2, 17);
    folder::create_drive_files(drive_spec, 0xFC, 3, {});
    try {
        // Three heads would also call for a longer image and a longer store. The fault expected is
        // the geometry one, so the header must be compared before either size.
        folder::inspect_drive(other_geometry(drive_spec));
        ADD_FAILURE();
    } catch (const LoadError& e) {
        EXPECT_EQ(e.kind, LoadError::damaged);
        EXPECT_EQ(e.file, f.dir / "disk-c.tracks");
        EXPECT_EQ(e.fault, "track store geometry 10x2x17 differs from machine.toml (10x3x17)");
    }
}

TEST(DriveFilesDamage, ImpossibleGeometryIsRefused) {
    Folder f;
    // Each row has one value just outside its range. The first element names the tuple type, which
    // the bare braces after it take on.
    for (auto g : {std::tuple{0, 2, 17}, {1025, 2, 17}, {10, 0, 17}, {10, 17, 17}, {10, 2, 0}, {10, 2, 64}}) {
        machine::DriveSpec drive_spec = f.drive_spec(uint16_t(std::get<0>(g)), uint8_t(std::get<1>(g)), uint8_t(std::get<2>(g)));
        EXPECT_THROW(folder::create_drive_files(drive_spec, 0xFC, 3, {}), LoadError);
        EXPECT_THROW(folder::inspect_drive(drive_spec), LoadError);
    }
    // Creation must refuse the geometry before it writes the image.
    EXPECT_FALSE(fs::exists(f.dir / "disk-c.img"));
}
