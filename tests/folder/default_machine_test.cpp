// The default machine, the state files of a new folder, the folder lock.
#include <gtest/gtest.h>

#include <vector>

#include "folder/cmos_image.h"
#include "folder/folder.h"
#include "machine/fpu.h"
#include "machine/machine.h"
#include "platform/bios.h"
#include "tests/support/files.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;
namespace cm = folder::cmos;
namespace reg = platform::cmos;

// Creates machine folders in temporary directories and checks what lands in them. Files are looked
// at directly, through load_folder and inspect_drive, or by reading tracks with the machine's own
// int13, for which a Machine and its MachineScope must be alive. The CMOS reader expects 64 bytes
// and leaves zeros where a file is shorter. The tests go from the default folder to filling in
// absent state files without touching present ones, and end with the lock that keeps a folder to
// one holder.
cm::Image read_cmos(const fs::path& p) {
    std::string s = read_file(p);
    EXPECT_EQ(s.size(), 64u);
    cm::Image r{};
    for (size_t i = 0; i < 64 && i < s.size(); ++i) r[i] = uint8_t(s[i]);
    return r;
}

// Status of a whole-track read through the machine's own controller.
uint8_t read_track(uint16_t cyl, uint8_t head) {
    platform::Regs r;
    r.ah = 0x02;
    r.al = 17;
    r.ch = uint8_t(cyl);
    // The cylinder has ten bits: the low eight go in CH, the upper two in bits 6 and 7 of CL above
    // the starting sector 1. Cylinder 300 (12Ch) gives CH 2Ch and CL 41h.
    r.cl = uint8_t(1 | (cyl >> 8) << 6);
    r.dh = head;
    r.dl = 0x80;
    // Must hold the whole track asked for in AL, 17 sectors of 512 bytes.
    std::vector<uint8_t> buffer(17 * 512);
    platform::int13(r, buffer);
    return r.ah;
}

TEST(DefaultFolder, IsTheDefaultMachineAndLoadsBack) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "machine";
    folder::create_default_folder(dir);
    for (const char* f : {"machine.toml", "cmos.bin", "printer.txt", "disk-c.img", "disk-c.img.tracks"})
        EXPECT_TRUE(fs::exists(dir / f)) << f;
    EXPECT_FALSE(fs::exists(dir / "disk-d.img"));

    // Everything below comes from the written files, so it proves that the folder can be loaded
    // again as well as its values.
    machine::MachineConfig c = folder::load_folder(dir);
    EXPECT_EQ(c.model, 0xFC);
    EXPECT_EQ(c.rom_byte, 0x32);
    EXPECT_EQ(c.cpu_mhz, 8u);
    EXPECT_EQ(c.video, machine::VideoKind::color);
    // The default depends on the computer running the test, so the expected value has to be worked
    // out the same way.
    EXPECT_EQ(c.fpu_kind, machine::host_has_x87() ? machine::FpuKind::host : machine::FpuKind::emulated);
    EXPECT_EQ(c.printer_state.mode, machine::PrinterMode::ready);
    ASSERT_TRUE(c.disks[0]);
    EXPECT_FALSE(c.disks[1]);
    EXPECT_EQ(c.disks[0]->cylinders, 615);
    EXPECT_EQ(c.disks[0]->heads, 4);
    EXPECT_EQ(c.disks[0]->sectors, 17);
    ASSERT_EQ(c.disks[0]->defects.size(), 1u);
    const machine::DefectSpec& d = c.disks[0]->defects[0];
    // This defect is why track 100/2 answers 10h when it is read.
    EXPECT_EQ(std::tie(d.cylinder, d.head, d.sector, d.op, d.status, d.times),
              std::make_tuple(uint16_t(100), uint8_t(2), uint8_t(0), machine::DefectOp::read, uint8_t(0x10), 0u));
    EXPECT_EQ(fs::file_size(dir / "disk-c.img"), 615u * 4 * 17 * 512);

    // The owner's file is commented.
    EXPECT_NE(read_file(dir / "machine.toml").find("# color | mono"), std::string::npos);

    folder::DriveFormatState f = folder::inspect_drive(*c.disks[0]);
    // 615 cylinders by 4 heads.
    EXPECT_EQ(f.tracks, 2460u);
    EXPECT_EQ(f.formatted, 2460u);
    // Only track 300/1 carries bad marks. The unreadable track 100/2 is a defect in the
    // configuration and does not count here.
    EXPECT_EQ(f.with_bad_marks, 1u);
    EXPECT_EQ(f.interleave, 3);
}

TEST(DefaultFolder, CmosHoldsTheMachinesConfiguration) {
    TempDir tmp;
    folder::create_default_folder(tmp.path());
    cm::Image r = read_cmos(tmp.path() / "cmos.bin");
    EXPECT_EQ(r[reg::status_a], 0x26);
    EXPECT_EQ(r[reg::status_b], 0x02);
    EXPECT_EQ(r[reg::status_d], 0x80);
    EXPECT_EQ(r[reg::diagnostic], 0x00);
    EXPECT_EQ(r[reg::diskettes], 0x20);  // A 2HD, B none
    EXPECT_EQ(r[reg::fixed_disks], 0x20);  // C type 2, D none
    EXPECT_EQ(r[reg::ext_type_c], 0x00);
    EXPECT_EQ(r[reg::equipment], 0x23);  // diskettes, coprocessor, colour 80, one drive
    EXPECT_EQ(cm::word(r, reg::base_low), 640);
    EXPECT_EQ(cm::word(r, reg::ext_low), 384);
    EXPECT_EQ(cm::word(r, reg::ext_copy_low), 384);
    EXPECT_EQ(cm::stored_checksum(r), cm::checksum(r));
    // The terms are diskettes, fixed disks and equipment, then 640 as 80h 02h and 384 as 80h 01h,
    // 166h together. The second copy of the extended size is outside the sum.
    EXPECT_EQ(cm::stored_checksum(r), 0x20 + 0x20 + 0x23 + 0x80 + 0x02 + 0x80 + 0x01);
    // The time of creation is not known here, so only the form is checked: both nibbles of a BCD
    // byte stay at 9 or below.
    for (uint8_t reg : {reg::seconds, reg::minutes, reg::hours, reg::day, reg::month, reg::year, reg::century})
        EXPECT_TRUE((r[reg] & 0x0F) <= 9 && (r[reg] >> 4) <= 9) << int(reg);
}

TEST(DefaultFolder, ASurfaceAnalysisFindsOneBadAndOneUnreadableTrack) {
    TempDir tmp;
    folder::create_default_folder(tmp.path());
    machine::Machine m(folder::load_folder(tmp.path()));
    // read_track passes no machine to int13, so the scope has to be in place before the first
    // read.
    machine::MachineScope scope(m);
    EXPECT_EQ(read_track(300, 1), 0x0A);  // marked bad: IDs with flag 80h
    EXPECT_EQ(read_track(100, 2), 0x10);  // the surface gone unreadable
    // Cylinders count from 0, so 614 is the last of 615.
    EXPECT_EQ(read_track(614, 3), 0x00);  // the diagnostic cylinder reads
    EXPECT_EQ(read_track(0, 0), 0x00);
}

TEST(DefaultFolder, AnOwnersMachineTomlIsKept) {
    TempDir tmp;
    const std::string toml = "[disk.c]\ncylinders = 10\nheads = 2\nsectors = 17\n";
    // Written before the folder is created, so that creation meets a file already there.
    write_file(tmp.path() / "machine.toml", toml);
    folder::create_default_folder(tmp.path());
    EXPECT_EQ(read_file(tmp.path() / "machine.toml"), toml);
    machine::MachineConfig c = folder::load_folder(tmp.path());
    folder::DriveFormatState f = folder::inspect_drive(*c.disks[0]);
    EXPECT_EQ(f.tracks, 20u);
    EXPECT_EQ(f.with_bad_marks, 0u);  // the default's marked track is the default drive's only
}

TEST(MissingState, ExistingFilesAreNeverOverwritten) {
    TempDir tmp;
    folder::create_default_folder(tmp.path());
    machine::MachineConfig c = folder::load_folder(tmp.path());
    write_file(c.cmos_file, std::string(64, '\x55'));
    write_file(c.printer_output, "printed");
    // Taken after both files are changed, so the changed state is what must survive the call.
    auto before = listing(tmp.path());
    folder::create_missing_state(c, folder::CreateOptions{});
    EXPECT_EQ(listing(tmp.path()), before);
    EXPECT_EQ(read_file(c.cmos_file), std::string(64, '\x55'));
    EXPECT_EQ(read_file(c.printer_output), "printed");

    // With only the CMOS file gone, that file alone is made again: 20h for C's type 2 replaces the
    // 55h filler, and the printer text stays.
    fs::remove(c.cmos_file);
    folder::create_missing_state(c, folder::CreateOptions{});
    EXPECT_EQ(read_cmos(c.cmos_file)[reg::fixed_disks], 0x20);
    EXPECT_EQ(read_file(c.printer_output), "printed");
}

TEST(MissingState, UnformattedAndMarkedTracksAsAsked) {
    TempDir tmp;
    write_file(tmp.path() / "machine.toml",
               "model = 0xFE\n[disk.c]\ncylinders = 20\nheads = 2\nsectors = 17\n"
               "[disk.d]\ncylinders = 10\nheads = 1\nsectors = 26\n");
    machine::MachineConfig c = folder::load_folder(tmp.path());
    folder::CreateOptions o;
    // Without an interleave the tracks are left unformatted, hence 0 formatted of C's 40.
    o.interleave = std::nullopt;
    // Index 1 is drive D, and each pair is a cylinder and a head. The marks are written even
    // though no interleave is given.
    o.marked_bad[1] = {{3, 0}, {4, 0}};
    folder::create_missing_state(c, o);
    folder::DriveFormatState fc = folder::inspect_drive(*c.disks[0]);
    folder::DriveFormatState fd = folder::inspect_drive(*c.disks[1]);
    EXPECT_EQ(fc.tracks, 40u);
    EXPECT_EQ(fc.formatted, 0u);
    EXPECT_EQ(fd.tracks, 10u);
    EXPECT_EQ(fd.with_bad_marks, 2u);
    cm::Image r = read_cmos(c.cmos_file);
    EXPECT_EQ(r[reg::fixed_disks], 0xFF);  // neither geometry is a standard type: 47 and 47
    EXPECT_EQ(r[reg::ext_type_c], 47);
    EXPECT_EQ(r[reg::ext_type_d], 47);
}

TEST(MissingState, FilesInSubfoldersGetTheirSubfolders) {
    TempDir tmp;
    write_file(tmp.path() / "machine.toml",
               "[printer]\noutput = \"out/p.txt\"\n[disk.c]\nimage = \"drives/c.img\"\ncylinders = 2\nheads = 1\nsectors = 17\n");
    // Neither out nor drives exists yet; loading must accept that, and create_missing_state has to
    // make them before the files.
    machine::MachineConfig c = folder::load_folder(tmp.path());
    folder::create_missing_state(c, folder::CreateOptions{});
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / "out/p.txt"));
    EXPECT_EQ(fs::file_size(tmp.path() / "drives/c.img"), 2u * 17 * 512);
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / "drives/c.img.tracks"));
}

TEST(FolderLock, ASecondHolderIsRefused) {
    TempDir tmp;
    {
        folder::FolderLock first(tmp.path());
        try {
            // The constructor itself must throw, so FAIL is reached only if a second lock was
            // granted.
            folder::FolderLock second(tmp.path());
            FAIL() << "locked twice";
        } catch (const machine::LoadError& e) {
            EXPECT_EQ(e.kind, machine::LoadError::in_use);
            // The error names the folder, not the lock file inside it.
            EXPECT_EQ(e.file, tmp.path());
            EXPECT_EQ(e.fault, "in use by another program");
        }
    }
    folder::FolderLock again(tmp.path());  // free once the first holder is gone
}

TEST(FolderLock, ALockFileLinkedElsewhereIsNotFollowed) {
    TempDir tmp, outside;
    // The link's target does not exist, so opening the lock through it could create a file outside
    // the folder. The last check shows that none appeared.
    fs::create_symlink(outside.path() / "lock", tmp.path() / "machine.lock");
    EXPECT_THROW(folder::FolderLock lock(tmp.path()), machine::LoadError);
    EXPECT_FALSE(fs::exists(outside.path() / "lock"));
}

}  // namespace

namespace {

TEST(FolderLock, ALockFileMadeGoesAgainUnlessTheFolderLoaded) {
    TempDir tmp;
    const fs::path file = tmp.path() / "machine.lock";
    { folder::FolderLock refused(tmp.path()); }
    // Without keep, the holder that made the lock file removes it on release.
    EXPECT_FALSE(fs::exists(file)) << "a refused folder keeps no lock file";
    {
        folder::FolderLock loaded(tmp.path());
        // Marks the folder as loaded, so the file outlives this holder.
        loaded.keep();
    }
    EXPECT_TRUE(fs::exists(file));
    { folder::FolderLock refused(tmp.path()); }
    // This holder did not call keep either, but the file was there before it, so it stays.
    EXPECT_TRUE(fs::exists(file)) << "a lock file found is never taken away";
}

}  // namespace
