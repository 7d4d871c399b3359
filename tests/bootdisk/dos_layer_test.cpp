// The boot diskette's DOS layer through the probe program under QEMU:
// every function the layer offers, at the cases a one-line fault in it
// would change; Ctrl-Break through the BIOS on a person's run; and the
// largest program the layer loads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "host/keys.h"
#include "tests/support/dos_console_answers.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/pcmachine/conformance/report.h"
#include "tools/pcmachine/emulators/com1_link.h"
#include "tools/pcmachine/emulators/com1_starter.h"
#include "tests/bootdisk/qemu_diskette.h"

namespace {

namespace fs = std::filesystem;
using pcmachine::BootEvent;
using pcmachine::BootLink;
using Kind = BootEvent::Kind;
using bootdisk_test::have_qemu;
using bootdisk_test::row_through_monitor;
using bootdisk_test::trimmed;

constexpr std::chrono::seconds limit{30};

// The QEMU column of `pcmachine conformance --engine qemu`, by probe.
std::map<std::string, std::string> qemu_answers() {
    testsupport::TempDir tmp;
    const std::string json = tmp.str() + "/report.json";
    const testsupport::ProcessResult r = testsupport::run_process(
        testsupport::built_file("tools/pcmachine/pcmachine"),
        {"conformance", "--engine", "qemu", "--format", "json", "--output", json});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string error;
    const auto report = pcmachine::conformance::parse_report(testsupport::read_file(json), error);
    EXPECT_TRUE(report) << error;
    std::map<std::string, std::string> out;
    if (report)
        for (const auto& row : report->rows) out[row.probe] = row.cells.at(0).answer;
    return out;
}

// Each function of the layer, and what a mutation of it would change.
TEST(DosLayer, EachFunctionAnswersAsTheVirtualAtsConsole) {
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    const auto got = qemu_answers();
    const testsupport::ProbeAnswer expected[] = {
        // The PSP: the top of the 640 KB QEMU's BIOS reports, in paragraphs.
        {"psp.02h", "w=9FC0"},
        // INT 16h in the test mode: 00h and 10h read a key, 01h and 11h
        // find none waiting.
        {"int16.00.read", "ax=1E61"},
        {"int16.01.none", "zf=1"},
        {"int16.10.read", "ax=3062"},
        {"int16.11.none", "zf=1"},
        // 06h writes, and reads none (with the zero flag set).
        {"int21.06.output", "al=59 cursor=1601 cell=0759"},
        {"int21.06.none", "al=00 zf=1"},
    };
    testsupport::expect_answers(got, expected);
    testsupport::expect_answers(got, testsupport::dos_console_answers);
}

// On a person's run the keys are the BIOS's: Ctrl-Break leaves its zero
// word, which 08h reads as the break and ends the program there, before
// the probe's next call (06h, which looks for no break) writes an X.
TEST(DosLayerForAPerson, CtrlBreakReadThroughTheBiosEndsTheProgramAtTheRead) {
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::TempDir dir;
    pcmachine::BootStarter com1('3', "break-at-read");
    BootLink monitor(bootdisk_test::qemu_diskette(testsupport::built_file("dos/pcmaint-probe.img"), com1.device(), "stdio"),
                     dir.path() / "qemu.log");
    ASSERT_EQ(row_through_monitor(monitor, dir.path(), 22, "08h:"), "08h:");
    monitor.write_raw("sendkey ctrl-pause\n");
    EXPECT_EQ(row_through_monitor(monitor, dir.path(), 22, "08h:^C"), "08h:^C");
}

// The layer loads a program of 63,231 bytes, and refuses one byte more.
TEST(DosLayer, TheLargestProgramRunsAndOneByteMoreIsRefused) {
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::TempDir dir;
    const std::string probe = testsupport::read_file(testsupport::built_file("tests/PROBE.COM"));
    ASSERT_FALSE(probe.empty());
    testsupport::write_file(dir.path() / "LARGEST.COM", probe + std::string(63231 - probe.size(), '\0'));
    testsupport::write_file(dir.path() / "LARGER.COM", probe + std::string(63232 - probe.size(), '\0'));
    const fs::path image = dir.path() / "boot.img";
    const std::string boot = testsupport::built_file("bootdisk");
    const testsupport::ProcessResult made = testsupport::run_process(
        boot + "/pcmaint-mkboot", {image.string(), boot + "/boot_sector.bin", boot + "/PCMAINT.SYS",
                                   "DISKPREP.COM=" + (dir.path() / "LARGEST.COM").string(),
                                   "SETUP.COM=" + (dir.path() / "LARGER.COM").string(),
                                   "COPROTST.COM=" + (dir.path() / "LARGER.COM").string()});
    ASSERT_EQ(made.status, 0) << made.err;

    BootLink link(bootdisk_test::qemu_diskette(image, "stdio", "none"), dir.path() / "qemu.log");
    auto type = [&](const std::string& keys) {
        for (const host::KeyItem& item : host::parse_keys(keys)) {
            link.expect(Kind::key, limit);
            link.send_key(item.key);
        }
    };
    type("1");
    EXPECT_EQ(link.expect(Kind::run, limit).text, "DISKPREP.COM");
    type("x");
    EXPECT_EQ(link.expect(Kind::end, limit).code, 7) << "the probe's 'x'";
    link.expect(Kind::screen, limit);
    type("2");
    EXPECT_EQ(link.expect(Kind::error, limit).text, "SETUP.COM");
}

}  // namespace
