// The engines' view of a folder: QEMU arguments, Bochs config and the CMOS
// image made for Bochs, from a config and register image built here.
#include <gtest/gtest.h>

#include "folder/cmos_image.h"
#include "folder/folder.h"
#include "tools/pcmachine/emulators/emulator_args.h"

namespace {

using namespace pcmachine;
namespace cmos = folder::cmos;
namespace reg = platform::cmos;
using std::chrono::sys_days;

const auto clock_at = sys_days{std::chrono::year{1987} / 12 / 5} + std::chrono::hours{9} + std::chrono::minutes{7} +
                      std::chrono::seconds{3};

machine::MachineConfig two_drives() {
    machine::MachineConfig c = folder::default_config("/m/pc");
    machine::DriveSpec d = *c.disks[0];
    d.image = "/m/pc/disk-d.img";
    d.cylinders = 1024;
    d.heads = 16;
    d.sectors = 63;
    c.disks[1] = d;
    return c;
}

TEST(QemuArgs, DrivesAtTheirGeometryClockPrinterAndMemory) {
    machine::MachineConfig c = two_drives();
    cmos::Image r = folder::default_cmos(c);  // 384 KB extended: 2 MB
    const std::vector<std::string> want = {
        "-machine", "pc", "-m", "2",
        "-drive", "if=none,id=hdc,format=raw,file=/m/pc/disk-c.img",
        "-device", "ide-hd,drive=hdc,bus=ide.0,unit=0,cyls=615,heads=4,secs=17,bios-chs-trans=none",
        "-drive", "if=none,id=hdd,format=raw,file=/m/pc/disk-d.img",
        "-device", "ide-hd,drive=hdd,bus=ide.0,unit=1,cyls=1024,heads=16,secs=63,bios-chs-trans=none",
        "-boot", "order=c",
        "-rtc", "base=1987-12-05T09:07:03,clock=host",
        "-chardev", "file,id=printer,append=on,path=/m/pc/printer.txt", "-parallel", "chardev:printer",
        "-nic", "none",
    };
    EXPECT_EQ(qemu_args(c, r, folder_files(c), clock_at), want);
}

TEST(QemuArgs, CopiesADisketteAndCommasInPaths) {
    machine::MachineConfig c = folder::default_config("/m/pc");
    cmos::Image r = folder::default_cmos(c);
    cmos::set_word(r, reg::ext_low, 15360);  // 16 MB in all
    EmulatorFiles f;
    f.drive_images[0] = "/run/a,b/c.img";
    f.floppy = "/run/boot.img";
    const std::vector<std::string> want = {
        "-machine", "pc", "-m", "16",
        "-drive", "if=none,id=hdc,format=raw,file=/run/a,,b/c.img",
        "-device", "ide-hd,drive=hdc,bus=ide.0,unit=0,cyls=615,heads=4,secs=17,bios-chs-trans=none",
        "-drive", "if=floppy,index=0,format=raw,readonly=on,file=/run/boot.img",
        "-boot", "order=ac",
        "-rtc", "base=1987-12-05T09:07:03,clock=host",
        "-parallel", "none",
        "-nic", "none",
    };
    EXPECT_EQ(qemu_args(c, r, f, clock_at), want);
}

// QEMU's memory is whole megabytes: the first megabyte and the extended
// memory, rounded up, at least 2.
TEST(QemuArgs, MemoryIsTheCmosSizeInWholeMegabytesRoundedUp) {
    const struct {
        uint16_t extended_kb;
        const char* megabytes;
    } cases[] = {{0, "2"}, {1023, "2"}, {1024, "2"}, {1025, "3"}, {15360, "16"}, {15361, "17"}};
    machine::MachineConfig c = folder::default_config("/m/pc");
    for (const auto& k : cases) {
        cmos::Image r = folder::default_cmos(c);
        cmos::set_word(r, reg::ext_low, k.extended_kb);
        const std::vector<std::string> a = qemu_args(c, r, folder_files(c), clock_at);
        ASSERT_GE(a.size(), 4u);
        EXPECT_EQ(a[3], k.megabytes) << k.extended_kb << " KB extended";
    }
}

TEST(BochsConfig, FlatDisksWithoutTranslationClockImageAndPort) {
    machine::MachineConfig c = two_drives();
    const std::string want =
        "# The PC of machine folder /m/pc\n"
        "# Start Bochs with TZ=STD0DST0,M3.5.0,M10.5.0 for its clock to keep the time set\n"
        "memory: guest=2, host=2\n"
        "romimage: file=$BXSHARE/BIOS-bochs-latest\n"
        "vgaromimage: file=$BXSHARE/VGABIOS-lgpl-latest\n"
        "ata0: enabled=1, ioaddr1=0x1f0, ioaddr2=0x3f0, irq=14\n"
        "ata0-master: type=disk, path=\"/m/pc/disk-c.img\", mode=flat, cylinders=615, heads=4, spt=17, "
        "translation=none\n"
        "ata0-slave: type=disk, path=\"/m/pc/disk-d.img\", mode=flat, cylinders=1024, heads=16, spt=63, "
        "translation=none\n"
        "boot: disk\n"
        "clock: sync=realtime, rtc_sync=1, time0=\"Sat Dec  5 09:07:03 1987\"\n"
        "cmosimage: file=\"/m/pc/cmos-bochs.bin\", rtc_init=time0\n"
        "parport1: enabled=1, file=\"/m/pc/printer-bochs.txt\"\n";
    EXPECT_EQ(bochs_config(c, folder::default_cmos(c), folder_files(c), clock_at), want);
}

TEST(BochsConfig, ADisketteBootsFirst) {
    machine::MachineConfig c = folder::default_config("/m/pc");
    EmulatorFiles f = folder_files(c);
    f.floppy = "/run/boot.img";
    const std::string text = bochs_config(c, folder::default_cmos(c), f, clock_at);
    EXPECT_NE(text.find("floppya: 1_44=\"/run/boot.img\", status=inserted, write_protected=1\nboot: floppy, disk\n"), std::string::npos)
        << text;
}

TEST(BochsConfig, PathsABochsrcCannotHoldAreRefused) {
    machine::MachineConfig c = folder::default_config("/m/pc");
    for (const char* bad : {"/m/a\"b.img", "/m/$HOME.img", "/m/a\nb.img"}) {
        EmulatorFiles f = folder_files(c);
        f.drive_images[0] = bad;
        try {
            bochs_config(c, folder::default_cmos(c), f, clock_at);
            ADD_FAILURE() << bad;
        } catch (const machine::LoadError& e) {
            EXPECT_EQ(e.file, bad);
            EXPECT_EQ(e.fault, "cannot be named in a Bochs config (a double quote, a $ or a control character)");
        }
    }
}

TEST(BochsCmos, UserTypeParametersBootOrderAndChecksum) {
    machine::MachineConfig c = two_drives();
    cmos::Image r = folder::default_cmos(c);  // C type 2, D type 47
    const auto b = bochs_cmos(c, r, false);
    ASSERT_EQ(b.size(), 128u);
    EXPECT_EQ(b[0x12], 0x2F);
    EXPECT_EQ(b[0x19], 0);
    EXPECT_EQ(b[0x1A], 47);
    // drive D: 1024 cylinders, 16 heads, no precompensation, control 08h
    // (more than 8 heads), landing zone 1024, 63 sectors; C's stay clear
    const std::vector<uint8_t> d_params = {0x00, 0x04, 16, 0xFF, 0xFF, 0x08, 0x00, 0x04, 63};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x1B, b.begin() + 0x24), std::vector<uint8_t>(9, 0));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x24, b.begin() + 0x2D), d_params);
    EXPECT_EQ(b[0x3D], 0x02);  // fixed disk first
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += b[i];
    EXPECT_EQ(b[0x2E] << 8 | b[0x2F], int(sum & 0xFFFF));
    // Everything else is the folder's, and the upper half is zero.
    for (int i = 0; i < 64; ++i) {
        if (i != 0x12 && (i < 0x19 || i > 0x2F) && i != 0x3D) {
            EXPECT_EQ(b[i], r[i]) << i;
        }
    }
    for (int i = 64; i < 128; ++i) EXPECT_EQ(b[i], 0) << i;
}

// Bochs's BIOS stops on drive C or D with nibble Fh and no 47 beside it,
// and on a drive D nibble other than 0 and Fh.
TEST(BochsCmos, TypesBochsStopsOnBecomeType47) {
    struct Case {
        uint8_t reg12, reg19, reg1a;
        uint8_t want12, want19, want1a;
        bool c_params, d_params;
    };
    const Case cases[] = {
        {0x20, 0, 0, 0x20, 0, 0, false, false},     // C type 2 kept, D absent: none
        {0x00, 0, 0, 0x00, 0, 0, false, false},     // C none kept
        {0xE0, 0, 0, 0xE0, 0, 0, false, false},     // C type 14 kept
        {0xF0, 0, 0, 0xF0, 47, 0, true, false},     // C type 15
        {0xF0, 0x10, 0, 0xF0, 47, 0, true, false},  // C type 16
        {0xF0, 47, 0, 0xF0, 47, 0, true, false},    // C type 47: its parameters from the drive
        {0x23, 0, 0, 0x20, 0, 0, false, false},     // D stored, but the folder has no D
    };
    machine::MachineConfig c = folder::default_config("/m/pc");
    for (const Case& k : cases) {
        cmos::Image r{};
        r[0x12] = k.reg12;
        r[0x19] = k.reg19;
        r[0x1A] = k.reg1a;
        const auto b = bochs_cmos(c, r, false);
        EXPECT_EQ(b[0x12], k.want12) << int(k.reg12);
        EXPECT_EQ(b[0x19], k.want19) << int(k.reg12);
        EXPECT_EQ(b[0x1A], k.want1a) << int(k.reg12);
        EXPECT_EQ(b[0x1B], k.c_params ? 0x67 : 0) << int(k.reg12);
    }
    const Case with_d[] = {
        {0x20, 0, 0, 0x20, 0, 0, false, false},     // D none, as the folder's CMOS says: kept
        {0x21, 0, 0, 0x2F, 0, 47, false, true},     // D type 1
        {0x2F, 0, 0x10, 0x2F, 0, 47, false, true},  // D type 16
        {0x2F, 0, 47, 0x2F, 0, 47, false, true},    // D type 47
    };
    c = two_drives();
    for (size_t i = 0; i < std::size(with_d); ++i) {
        const Case& k = with_d[i];
        cmos::Image r{};
        r[0x12] = k.reg12;
        r[0x19] = k.reg19;
        r[0x1A] = k.reg1a;
        const auto b = bochs_cmos(c, r, false);
        EXPECT_EQ(b[0x12], k.want12) << i;
        EXPECT_EQ(b[0x1A], k.want1a) << i;
        EXPECT_EQ(b[0x24], k.d_params ? 0x00 : 0) << i;
        EXPECT_EQ(b[0x25], k.d_params ? 0x04 : 0) << i;
        EXPECT_EQ(b[0x2C], k.d_params ? 63 : 0) << i;
    }
}

// The control byte of a type-47 drive says "more than 8 heads" (bit 3).
TEST(BochsCmos, TheControlByteMarksMoreThanEightHeads) {
    const struct {
        uint8_t heads, control;
    } cases[] = {{7, 0x00}, {8, 0x00}, {9, 0x08}, {16, 0x08}};
    for (const auto& k : cases) {
        machine::MachineConfig c = two_drives();
        c.disks[1]->heads = k.heads;
        const auto b = bochs_cmos(c, folder::default_cmos(c), false);
        EXPECT_EQ(b[0x1D + 9], k.heads);
        EXPECT_EQ(b[0x20 + 9], k.control) << int(k.heads) << " heads";
    }
}

TEST(BochsCmos, AnAbsentDriveHasNoTypeAndADisketteBootIsA144) {
    machine::MachineConfig c = folder::default_config("/m/pc");
    cmos::Image r = folder::default_cmos(c);
    r[reg::fixed_disks] = 0x23;  // a stored type for a drive D the folder has not
    const auto b = bochs_cmos(c, r, true);
    EXPECT_EQ(b[0x12], 0x20);
    EXPECT_EQ(b[0x1A], 0);
    EXPECT_EQ(b[0x10], 0x40);  // 1.44 MB drive A, no B
    EXPECT_EQ(b[0x3D], 0x21);  // diskette, then fixed disk
}

TEST(ShellQuoted, PlainWordsStayAndOthersAreQuoted) {
    const std::pair<std::string, std::string> cases[] = {
        {"file=/m/pc/disk-c.img", "file=/m/pc/disk-c.img"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"", "''"},
        {"a;rm", "'a;rm'"},
    };
    for (const auto& [word, want] : cases) EXPECT_EQ(shell_quoted(word), want) << word;
}

}  // namespace
