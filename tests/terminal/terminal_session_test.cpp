// The programs in a real terminal (tmux): screen text, cursor, keys, and
// the terminal restored after the program ends.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tmux_session.h"

namespace fs = std::filesystem;
using termtest::TmuxSession;

namespace {

class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!termtest::tmux_available()) GTEST_SKIP() << "tmux is not installed";
        dir_ = fs::temp_directory_path() / ("pcmaint-term-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        std::string out = termtest::run_command(bin("tools/pcmachine/pcmachine") + " create " + dir_.string() + " 2>&1");
        ASSERT_TRUE(fs::exists(dir_ / "machine.toml")) << out;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    static std::string bin(const std::string& rel) { return std::string(PCMAINT_BINARY_DIR) + "/" + rel; }
    std::string program(const std::string& name, const std::string& extra = "") const {
        return bin(name + "/" + name) + " --machine " + dir_.string() + " " + extra;
    }
    // After the program: its exit status and a terminal back in its normal modes.
    static void expect_ended(TmuxSession& s, int status) {
        ASSERT_TRUE(s.wait_for("DONE")) << s.capture();
        std::string text = s.capture();
        EXPECT_NE(text.find("EXIT=" + std::to_string(status)), std::string::npos) << text;
        EXPECT_NE(text.find(" icanon"), std::string::npos) << text;
        EXPECT_EQ(text.find("-icanon"), std::string::npos) << text;
        EXPECT_NE(text.find(" echo "), std::string::npos) << text;
    }
    static std::string row(const std::string& screen, int n) {
        size_t pos = 0;
        for (int i = 0; i < n && pos != std::string::npos; ++i) {
            pos = screen.find('\n', pos);
            if (pos != std::string::npos) ++pos;
        }
        if (pos == std::string::npos) return {};
        return screen.substr(pos, screen.find('\n', pos) - pos);
    }
    fs::path dir_;
};

TEST_F(TerminalRun, DiskprepMenuRoundTrip) {
    TmuxSession s(program("diskprep"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    std::string screen = s.capture();
    EXPECT_EQ(row(screen, 0), "FIXED DISK FORMAT MENU");
    EXPECT_EQ(row(screen, 2), "1 ----- Change Interleave");
    EXPECT_EQ(row(screen, 7), "0 ----- Exit");
    EXPECT_NE(row(screen, 25).find("Ctrl-] panel"), std::string::npos) << screen;
    EXPECT_NE(row(screen, 25).find("printer ready"), std::string::npos) << screen;
    EXPECT_EQ(s.cursor(), "9,19");

    s.send("1 Enter");
    ASSERT_TRUE(s.wait_for("Enter new interleave number (1 - 16):")) << s.capture();
    EXPECT_EQ(row(s.capture(), 0), "CHANGE INTERLEAVE");
    s.send("3 Enter");
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("0 Enter");
    expect_ended(s, 0);
}

TEST_F(TerminalRun, RedirectedStandardOutputStillShowsTheScreenOnTheTerminal) {
    TmuxSession s(program("diskprep", "> " + (dir_ / "out.txt").string()));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("0 Enter");
    expect_ended(s, 0);
}

TEST_F(TerminalRun, CtrlCEndsTheProgramAndRestoresTheTerminal) {
    TmuxSession s(program("diskprep"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("C-c");
    expect_ended(s, 130);
}

TEST_F(TerminalRun, PanelSetsThePrinterStateAndSwitchesOff) {
    TmuxSession s(program("diskprep"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("C-]");
    ASSERT_TRUE(s.wait_for("Machine panel")) << s.capture();
    s.send("2");
    ASSERT_TRUE(s.wait_for("printer: offline")) << s.capture();
    s.send("Escape");
    ASSERT_TRUE(s.wait_for("printer offline")) << s.capture();
    s.send("C-]");
    ASSERT_TRUE(s.wait_for("Machine panel")) << s.capture();
    s.send("q");
    expect_ended(s, 130);
}

TEST_F(TerminalRun, SetupArrowsAndEscReachTheConfirmation) {
    TmuxSession s(program("setup", "--clock '1987-12-25 10:00:00'"));
    ASSERT_TRUE(s.wait_for("Instructions:")) << s.capture();
    EXPECT_EQ(s.cursor(), "0,11");
    s.send("Down");
    ASSERT_TRUE(s.wait_for("Enter the current time if different from time shown.")) << s.capture();
    EXPECT_EQ(s.cursor(), "2,11");
    s.send("Down");
    ASSERT_TRUE(s.wait_for("Change the drive type by pressing the Spacebar.")) << s.capture();
    EXPECT_EQ(s.cursor(), "4,13");
    s.send("Escape");
    ASSERT_TRUE(s.wait_for("Is all the information correct (Y/N)?")) << s.capture();
    EXPECT_EQ(row(s.capture(), 20), "  Is all the information correct (Y/N)?");  // tmux drops trailing blanks
    s.send("n");
    ASSERT_TRUE(s.wait_for("Change the drive type by pressing the Spacebar.")) << s.capture();
    s.send("C-c");
    expect_ended(s, 130);
}

TEST_F(TerminalRun, SetupRestartRestoresTheTerminal) {
    TmuxSession s(program("setup", "--clock '1987-12-25 10:00:00'"));
    ASSERT_TRUE(s.wait_for("Instructions:")) << s.capture();
    s.send("Escape");
    ASSERT_TRUE(s.wait_for("Is all the information correct (Y/N)?")) << s.capture();
    s.send("y");
    expect_ended(s, 0);
    EXPECT_NE(s.capture().find("the machine restarted"), std::string::npos) << s.capture();
}

TEST_F(TerminalRun, AFatalSignalStillRestoresTheTerminal) {
    TmuxSession s(program("diskprep"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    termtest::run_command("pkill -TERM -f '^" + bin("diskprep/diskprep") + " --machine " + dir_.string() + "'");
    expect_ended(s, 128 + SIGTERM);
}

TEST_F(TerminalRun, SmallTerminalGetsAMessageUntilItGrows) {
    TmuxSession s(program("diskprep"), 60, 20);
    ASSERT_TRUE(s.wait_for("at least 80 x 25")) << s.capture();
    s.resize(80, 26);
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    EXPECT_EQ(row(s.capture(), 0), "FIXED DISK FORMAT MENU");
    s.send("0 Enter");
    expect_ended(s, 0);
}

}  // namespace
