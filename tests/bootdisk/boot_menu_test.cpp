// The boot diskette under QEMU, with a probe program in place of each of
// the three: the start menu, the DOS layer and the COM1 test mode.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/keys.h"
#include "tests/support/files.h"
#include "tools/pcmachine/emulators/com1_link.h"
#include "tools/pcmachine/emulators/com1_starter.h"
#include "tests/bootdisk/qemu_diskette.h"

namespace {

using pcmachine::BootEvent;
using pcmachine::BootLink;
using pcmachine::BootScreen;
using Kind = BootEvent::Kind;
using bootdisk_test::have_qemu;
using bootdisk_test::row_through_monitor;
using bootdisk_test::trimmed;
namespace fs = std::filesystem;

constexpr std::chrono::seconds limit{30};

std::string probe_disk() { return std::string(PCMAINT_BINARY_DIR) + "/tests/probe-boot.img"; }

std::vector<std::string> qemu(const std::string& serial, const std::string& monitor) {
    return bootdisk_test::qemu_diskette(probe_disk(), serial, monitor);
}

class BootDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
        link_ = std::make_unique<BootLink>(qemu("stdio", "none"), dir_.path() / "qemu.log");
    }

    // Types the keys in the key notation, each when the diskette asks.
    void type(const std::string& keys) {
        for (const host::KeyItem& item : host::parse_keys(keys)) {
            link_->expect(Kind::key, limit);
            link_->send_key(item.key);
        }
    }
    BootScreen snap() {
        link_->expect(Kind::key, limit);
        link_->ask_screen();
        return link_->expect(Kind::screen, limit).screen;
    }
    BootScreen screen_after(Kind kind, int* code = nullptr) {
        BootEvent e = link_->expect(kind, limit);
        if (code) *code = e.code;
        return link_->expect(Kind::screen, limit).screen;
    }
    void start(const std::string& choice, const std::string& file) {
        type(choice);
        EXPECT_EQ(link_->expect(Kind::run, limit).text, file);
    }

    testsupport::TempDir dir_;
    std::unique_ptr<BootLink> link_;
};

TEST_F(BootDisk, MenuOffersTheThreePrograms) {
    BootScreen s = snap();
    EXPECT_EQ(trimmed(s.row_text(1)), " pcmaint boot diskette");
    EXPECT_EQ(trimmed(s.row_text(3)), "   1   diskprep    prepare a fixed disk at the lowest level");
    EXPECT_EQ(trimmed(s.row_text(4)), "   2   setup       the configuration in CMOS and the clock");
    EXPECT_EQ(trimmed(s.row_text(5)), "   3   coprotest   test the 80287 coprocessor");
    EXPECT_EQ(trimmed(s.row_text(6)), "   0   switch off  end the session and switch the PC off");
    EXPECT_EQ(trimmed(s.row_text(8)), " Choice (0-3):");
    EXPECT_EQ(s.row, 8);
    EXPECT_EQ(s.col, 15);
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.page[1], 0x07);
    // The emulators page shows the menu row for row as it stands.
    std::ifstream page(std::string(PCMAINT_SOURCE_DIR) + "/docs/emulators.md");
    std::vector<std::string> shown;
    bool after = false, inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line == "The menu:") after = true;
        else if (after && line == "```") {
            if (inside) break;
            inside = true;
        } else if (inside) shown.push_back(line);
    }
    ASSERT_EQ(shown.size(), 8u) << "the menu's block on docs/emulators.md";
    for (size_t row = 1; row <= shown.size(); ++row)
        EXPECT_EQ(trimmed(s.row_text(int(row))), shown[row - 1]) << "row " << row;
    // Other keys are refused; Ctrl-C starts the menu over.
    type("9x<Ctrl-C>");
    s = snap();
    EXPECT_EQ(trimmed(s.row_text(8)), " Choice (0-3):");
    EXPECT_EQ(trimmed(s.row_text(9)), "");
}

// The soft-off of QEMU's PIIX4 power management ends the emulator.
TEST_F(BootDisk, ZeroSwitchesThePcOff) {
    type("0");
    try {
        for (;;) link_->next(limit);
    } catch (const pcmachine::BootLinkError& e) {
        EXPECT_EQ(e.message, "the emulator ended");
    }
}

TEST_F(BootDisk, AnAnswerAfterTheProbesSecondStillTurnsTheTestModeOn) {
    ASSERT_EQ(link_->next(limit).kind, Kind::probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the menu waits for a key by now
    link_->acknowledge();
    EXPECT_EQ(trimmed(snap().row_text(1)), " pcmaint boot diskette");
}

TEST_F(BootDisk, ProgramStartsBehindItsPspAndComesBackAfter4Ch) {
    start("1", "DISKPREP.COM");
    type("ax");
    int code = -1;
    BootScreen s = screen_after(Kind::end, &code);
    EXPECT_EQ(code, 7) << "the probe's 'x'";
    EXPECT_EQ(trimmed(s.row_text(0)), "probe tail=[]");
    EXPECT_EQ(trimmed(s.row_text(1)), "key=61");
    s = snap();
    EXPECT_EQ(trimmed(s.row_text(1)), " pcmaint boot diskette") << "back at the menu";
}

TEST_F(BootDisk, RunNumberIsTheCommandTail) {
    type("3");
    type("12<Enter>");
    EXPECT_EQ(link_->expect(Kind::run, limit).text, "COPROTST.COM");
    type("q");
    int code = -1;
    BootScreen s = screen_after(Kind::end, &code);
    EXPECT_EQ(code, 0) << "a return through PSP:0000h";
    EXPECT_EQ(trimmed(s.row_text(0)), "probe tail=[ 12]");
}

// The run number is a DOS line of 79 characters and its CR: the 80th
// character is refused with a beep.
TEST_F(BootDisk, RunNumberTakesSeventyNineCharacters) {
    type("3");
    const std::string digits = std::string(40, '1') + std::string(40, '2');
    type(digits + "<Enter>");
    EXPECT_EQ(link_->expect(Kind::run, limit).text, "COPROTST.COM");
    type("q");
    BootScreen s = screen_after(Kind::end);
    // "probe tail=[", a blank and the tail, "]": 93 characters on two rows.
    EXPECT_EQ(s.row_text(0) + trimmed(s.row_text(1)), "probe tail=[ " + digits.substr(0, 79) + "]");
}

TEST_F(BootDisk, LineInputEditsAsTheVirtualAtsConsole) {
    start("1", "DISKPREP.COM");
    type("lab<Bksp>c<Tab>d<Bksp><Bksp><Esc>de<Enter>");
    BootScreen s = snap();
    EXPECT_EQ(trimmed(s.row_text(1)), "ac\\");
    EXPECT_EQ(trimmed(s.row_text(2)), "de");
    EXPECT_EQ(trimmed(s.row_text(3)), "line=[de]");
    EXPECT_EQ(s.row, 4);
    EXPECT_EQ(s.col, 0);
}

TEST_F(BootDisk, ExtendedKeyGivesZeroThenItsScanCode) {
    start("1", "DISKPREP.COM");
    type("<F1>s");
    BootScreen s = snap();
    EXPECT_EQ(trimmed(s.row_text(1)), "key=00");
    EXPECT_EQ(trimmed(s.row_text(2)), "key=3B");
    EXPECT_EQ(trimmed(s.row_text(3)), "status=00") << "no script key waits before it is asked for";
}

TEST_F(BootDisk, CtrlCEndsTheProgramWithCaretC) {
    start("1", "DISKPREP.COM");
    type("<Ctrl-C>");
    BootScreen s = screen_after(Kind::broken);
    EXPECT_EQ(trimmed(s.row_text(1)), "^C");
    EXPECT_EQ(s.row, 2);
    EXPECT_EQ(s.col, 0);
}

TEST_F(BootDisk, CtrlBreakReadThroughTheBiosEndsAtDossNextLook) {
    start("1", "DISKPREP.COM");
    type("k<Ctrl-Break>");
    BootScreen s = screen_after(Kind::broken);
    // The probe's first output call after the read (02h) looks and ends it.
    EXPECT_EQ(trimmed(s.row_text(1)), "^C");
    EXPECT_EQ(trimmed(s.row_text(2)), "");
}

TEST_F(BootDisk, RestartSendsTheScreenAndComesBackToTheMenu) {
    start("2", "SETUP.COM");
    type("r");
    BootScreen s = screen_after(Kind::restart);
    EXPECT_EQ(trimmed(s.row_text(0)), "probe tail=[]");
    // Then the CMOS as the program left it: the BIOS's shutdown code clear.
    EXPECT_EQ(link_->expect(Kind::cmos, limit).cmos[0x0F], 0x00);
    // The machine starts again from its BIOS, and the diskette asks anew.
    s = snap();
    EXPECT_EQ(trimmed(s.row_text(1)), " pcmaint boot diskette");
}

// With nothing on COM1 the probe goes unanswered and the menu comes up;
// its screen is read through QEMU's monitor.
TEST(BootDiskAlone, MenuComesUpWithNothingOnCom1) {
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::TempDir dir;
    BootLink qemu_monitor(qemu("null", "stdio"), dir.path() / "qemu.log");
    EXPECT_EQ(row_through_monitor(qemu_monitor, dir.path(), 1, " pcmaint boot diskette"), " pcmaint boot diskette");
}

}  // namespace

namespace {

// A host that answers the probe with 'P', a menu key and a tail starts
// that program for a person: no test mode, so nothing but the probe ever
// comes over COM1; the program's screen is read through QEMU's monitor.
TEST(BootDiskForAPerson, TheHostsPickStartsWithoutTheMenu) {
    if (!have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::TempDir dir;
    pcmachine::BootStarter com1('3', "42");
    BootLink qemu_monitor(qemu(com1.device(), "stdio"), dir.path() / "qemu.log");
    EXPECT_EQ(row_through_monitor(qemu_monitor, dir.path(), 0, "probe tail=[ 42]"), "probe tail=[ 42]");
}

}  // namespace
