// The exported command line and config run for real: a probe boot sector
// of our own, on a diskette, reports over COM1 what the BIOS of QEMU (and
// of Bochs) shows of a folder's drives, clock and printer, and the sectors
// it reads where diskprep left them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "host/keys.h"
#include "machine/clock.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/pcmachine/emulators/boot_emulators.h"
#include "tools/pcmachine/emulators/com1_link.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

ProcessResult pcmachine(const std::vector<std::string>& args) {
    return run_process(built_file("tools/pcmachine/pcmachine"), args);
}

struct Chs {
    int drive, cylinder, head, sector;
};

// Drive C 40 x 4 x 17 and drive D 30 x 2 x 26, each with one unreadable
// track; every sector named here carries its own place as text.
class EngineRig {
public:
    EngineRig() {
        ProcessResult r = pcmachine({"create", dir(), "--drive", "c=40x4x17", "--drive", "d=30x2x26", "--defect",
                                     "c:37/3", "--defect", "d:5/1"});
        EXPECT_EQ(r.status, 0) << r.err;
        for (const Chs& p : markers) write_marker(p);
        write_file(fs::path(dir()) / "printer.txt", "before|");
        // The folder's clock runs in 1991.
        const auto target = std::chrono::sys_days{std::chrono::year{1991} / 6 / 15} + std::chrono::hours{12};
        write_file(fs::path(dir()) / "clock-offset",
                   std::to_string((target - machine::host_local_time()).count()) + "\n");
    }

    std::string dir() const { return tmp_.str() + "/pc"; }
    fs::path file(const std::string& name) const { return tmp_.path() / name; }

    // diskprep's Surface Analysis on C and on D formats their unreadable
    // tracks bad, which on the AT clears their data fields.
    void surface_analysis() {
        ProcessResult r = run_process(
            built_program("diskprep"),
            {"--machine", dir(), "--keys",
             "2<Enter>c<Enter>y<Enter>y<Enter><Enter>2<Enter>d<Enter>y<Enter>y<Enter><Enter>0<Enter>"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // The probe as drive C's boot sector, its read list in sector 2: the
    // folder boots as exported, from its fixed disk.
    void install_probe() {
        std::string sectors = read_file(built_file("tests/probe_boot.bin"));
        ASSERT_EQ(sectors.size(), 512u);
        for (const Chs& p : markers) {
            sectors += char(p.drive);
            sectors += char(p.cylinder & 0xFF);
            sectors += char(p.cylinder >> 8);
            sectors += char(p.head);
            sectors += char(p.sector);
        }
        sectors += char(0xFF);
        std::fstream f(fs::path(dir()) / "disk-c.img", std::ios::in | std::ios::out | std::ios::binary);
        f.write(sectors.data(), std::streamsize(sectors.size()));
        ASSERT_TRUE(f.good());
    }

    // The sectors with a marker, which the probe reads: around each
    // unreadable track, and on each drive's diagnostic cylinder.
    static inline const std::vector<Chs> markers = {
        {0x80, 37, 2, 17}, {0x80, 37, 3, 1}, {0x80, 37, 3, 17}, {0x80, 38, 0, 1}, {0x80, 39, 3, 17},
        {0x81, 5, 0, 26},  {0x81, 5, 1, 1},  {0x81, 6, 0, 1},   {0x81, 29, 1, 26},
    };

    // The lines the probe sends, the same under both engines but for the
    // highest cylinder that function 08h reports.
    static std::vector<std::string> expected_lines(int less) {
        auto packed = [](int cyl, int sectors) {
            char b[8];
            std::snprintf(b, sizeof b, "%02X%02X", cyl & 0xFF, (cyl >> 2 & 0xC0) | sectors);
            return std::string(b);
        };
        std::vector<std::string> want = {
            "PROBE",
            "G80 cf=0 ah=00 cx=" + packed(40 - less, 17) + " dx=0302",
            "G81 cf=0 ah=00 cx=" + packed(30 - less, 26) + " dx=0102",
            "T1991-0615",
        };
        return want;
    }

    static std::string read_line(const Chs& p, bool cleared) {
        char head[64];
        std::snprintf(head, sizeof head, "R%02X %04X/%02X/%02X ah=00 ", p.drive, p.cylinder, p.head, p.sector);
        std::string data = cleared ? "" : marker_text(p);
        data.resize(16, '\0');
        std::string hex;
        for (unsigned char ch : data) {
            char b[3];
            std::snprintf(b, sizeof b, "%02X", ch);
            hex += b;
        }
        return head + hex;
    }

    // Tracks 37/3 of C and 5/1 of D were formatted bad.
    static bool cleared(const Chs& p) {
        return (p.drive == 0x80 && p.cylinder == 37 && p.head == 3) || (p.drive == 0x81 && p.cylinder == 5 && p.head == 1);
    }

private:
    static std::string marker_text(const Chs& p) {
        return (p.drive == 0x80 ? "C" : "D") + std::to_string(p.cylinder) + "/" + std::to_string(p.head) + "/" +
               std::to_string(p.sector) + "|";
    }
    void write_marker(const Chs& p) {
        const int heads = p.drive == 0x80 ? 4 : 2, sectors = p.drive == 0x80 ? 17 : 26;
        const fs::path image = fs::path(dir()) / (p.drive == 0x80 ? "disk-c.img" : "disk-d.img");
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(((std::streamoff(p.cylinder) * heads + p.head) * sectors + p.sector - 1) * 512);
        const std::string text = marker_text(p);
        f.write(text.data(), std::streamsize(text.size()));
        ASSERT_TRUE(f.good());
    }

    TempDir tmp_;
};

std::vector<std::string> serial_lines(const fs::path& file) {
    std::vector<std::string> out;
    std::string all = read_file(file), line;
    for (char ch : all) {
        if (ch == '\r') continue;
        if (ch == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// `printer` is the status line of the byte sent to a port nobody
// initialized.
void expect_probe_report(const std::vector<std::string>& got, int less, const std::string& printer) {
    std::vector<std::string> want = EngineRig::expected_lines(less);
    want.push_back(printer);
    for (const Chs& p : EngineRig::markers) want.push_back(EngineRig::read_line(p, EngineRig::cleared(p)));
    want.push_back("END");
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(ExportQemu, TheProbeSeesTheGeometryTheClockAndTheSectorsDiskprepLeft) {
    if (!installed("qemu-system-i386")) GTEST_SKIP() << "qemu-system-i386 is not installed";
    EngineRig rig;
    rig.surface_analysis();
    rig.install_probe();
    ProcessResult line = pcmachine({"export", rig.dir(), "--for", "qemu"});
    ASSERT_EQ(line.status, 0) << line.err;
    ASSERT_EQ(line.out.back(), '\n');
    const std::string serial = rig.file("com1.txt").string();
    // The line as exported, with headless devices after it; the
    // debug-exit device lets the probe end QEMU.
    const std::string command = "exec timeout 120 " + line.out.substr(0, line.out.size() - 1) +
                                " -display none -monitor none -serial file:" + serial +
                                " -device isa-debug-exit,iobase=0xf4,iosize=0x04";
    ProcessResult r = run_process("/bin/sh", {"-c", command});
    EXPECT_EQ(r.status, 1) << "the probe's exit through port F4h\n" << r.err;
    // SeaBIOS keeps the top cylinder back, as the folder's machine does.
    // QEMU's port reads the time-out bit from its reset until it is
    // initialized, and SeaBIOS passes it on, though the byte was taken.
    expect_probe_report(serial_lines(serial), 2, "L ah=51");
    EXPECT_EQ(read_file(fs::path(rig.dir()) / "printer.txt"), "before|P");
}

TEST(ExportBochs, TheProbeSeesTheGeometryTheClockAndTheSectorsDiskprepLeft) {
    if (!installed("bochs")) GTEST_SKIP() << "bochs is not installed";
    EngineRig rig;
    rig.surface_analysis();
    rig.install_probe();
    const std::string config = rig.file("bochsrc").string();
    ProcessResult e = pcmachine({"export", rig.dir(), "--for", "bochs", "--output", config});
    ASSERT_EQ(e.status, 0) << e.err;
    const std::string cmos_before = read_file(fs::path(rig.dir()) / "cmos.bin");
    const std::string serial = rig.file("com1.txt").string();
    // The config as exported, with its text display on a terminal nobody
    // reads, COM1 to a file and the log aside.
    std::ofstream(config, std::ios::app) << "display_library: term\n"
                                         << "com1: enabled=1, mode=file, dev=\"" << serial << "\"\n"
                                         << "log: \"" << rig.file("bochs.log").string() << "\"\n"
                                         << "panic: action=fatal\n";
    // Bochs as the engine starts it. The probe ends it through the
    // shutdown port, which Bochs reports as a panic (exit status 1).
    write_file(rig.file("bochs.rc"), "c\n");
    int status = -1;
    {
        pcmachine::HiddenTerminal bochs(pcmachine::bochs_boot_command(config, rig.file("bochs.rc")), rig.file("bochs.err"));
        status = bochs.wait(std::chrono::seconds(120));
    }
    const std::string log = read_file(rig.file("bochs.log"));
    const std::string log_end = log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_NE(log.find("Shutdown port: shutdown requested"), std::string::npos) << log_end;
    EXPECT_EQ(status, 1) << read_file(rig.file("bochs.err")) << "\n" << log_end;
    // Bochs's BIOS gives the highest cylinder as cylinders - 1.
    expect_probe_report(serial_lines(serial), 1, "L ah=90");
    // Bochs empties its printer file when it starts: the folder's printer
    // output is not that file.
    EXPECT_EQ(read_file(fs::path(rig.dir()) / "printer.txt"), "before|");
    EXPECT_EQ(read_file(fs::path(rig.dir()) / "printer-bochs.txt"), "P");
    // Bochs wrote its own image back; the folder's is as it was.
    EXPECT_EQ(read_file(fs::path(rig.dir()) / "cmos.bin"), cmos_before);
    const std::string written_back = read_file(fs::path(rig.dir()) / "cmos-bochs.bin");
    ASSERT_EQ(written_back.size(), 128u);
    // What Bochs wrote back comes into the folder's CMOS whole: its
    // equipment byte among it, the clock registers staying the folder's.
    ProcessResult import = pcmachine({"cmos", rig.dir(), "import", rig.dir() + "/cmos-bochs.bin"});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out.substr(0, 20), "imported 10h-31h fro") << import.out;
    const std::string cmos_after = read_file(fs::path(rig.dir()) / "cmos.bin");
    ASSERT_EQ(cmos_after.size(), 64u);
    EXPECT_EQ(cmos_after.substr(0, 0x10), cmos_before.substr(0, 0x10));
    EXPECT_EQ(cmos_after.substr(0x10, 0x22), written_back.substr(0x10, 0x22));
    EXPECT_EQ(cmos_after.substr(0x32), cmos_before.substr(0x32));
}

// The exported line with --diskette, run as a person pastes it (here
// headless, COM1 on the link instead of a display), comes up in the boot
// diskette's start menu, and its 0 switches the PC off.
void expect_start_menu(pcmachine::BootLink& link) {
    link.expect(pcmachine::BootEvent::Kind::key, std::chrono::seconds(120));
    link.ask_screen();
    const pcmachine::BootScreen screen = link.expect(pcmachine::BootEvent::Kind::screen, std::chrono::seconds(60)).screen;
    EXPECT_EQ(screen.row_text(1).substr(0, 23), " pcmaint boot diskette ");
    EXPECT_EQ(screen.row_text(3).substr(0, 20), "   1   diskprep    p");
}

// The menu's 0 ends the emulator through its power management.
void switch_off(pcmachine::BootLink& link) {
    link.expect(pcmachine::BootEvent::Kind::key, std::chrono::seconds(60));
    link.send_key(host::keystroke_for_byte('0'));
    try {
        for (;;) link.next(std::chrono::seconds(60));
    } catch (const pcmachine::BootLinkError& e) {
        EXPECT_EQ(e.message, "the emulator ended");
    }
}

TEST(ExportQemu, TheDisketteLineOpensTheStartMenu) {
    if (!installed("qemu-system-i386")) GTEST_SKIP() << "qemu-system-i386 is not installed";
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    ProcessResult line = pcmachine({"export", dir, "--for", "qemu", "--diskette"});
    ASSERT_EQ(line.status, 0) << line.err;
    const std::string command = line.out.substr(0, line.out.size() - 1) + " -display none -monitor none -serial stdio";
    pcmachine::BootLink link({"/bin/sh", "-c", "exec " + command}, tmp.path() / "qemu.log");
    expect_start_menu(link);
    switch_off(link);
}

TEST(ExportBochs, TheDisketteConfigOpensTheStartMenu) {
    if (!installed("bochs")) GTEST_SKIP() << "bochs is not installed";
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc", config = tmp.str() + "/bochsrc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    ProcessResult e = pcmachine({"export", dir, "--for", "bochs", "--diskette", "--output", config});
    ASSERT_EQ(e.status, 0) << e.err;
    write_file(tmp.path() / "bochs.rc", "c\n");
    const std::string exported = read_file(config);
    pcmachine::BootLink link(
        [&](const std::string& device) {
            write_file(config, exported + "display_library: term\ncom1: enabled=1, mode=term, dev=" + device +
                                   "\nlog: \"" + tmp.str() + "/bochs.log\"\n");
            return pcmachine::bochs_boot_command(config, tmp.path() / "bochs.rc");
        },
        tmp.path() / "bochs.err");
    expect_start_menu(link);
    switch_off(link);
    EXPECT_NE(read_file(tmp.path() / "bochs.log").find("ACPI control: soft power off"), std::string::npos);
}

}  // namespace
