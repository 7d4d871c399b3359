// The programs in a real terminal (tmux): screen text, cursor, keys, and
// the terminal restored after the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "terminal_fixture.h"
#include "tests/support/files.h"
#include "tests/support/trace.h"
#include "tmux_session.h"

namespace fs = std::filesystem;
using termtest::TmuxSession;

namespace {

using TerminalRun = termtest::MachineInTerminal;

std::string row(const std::string& screen, int n) { return termtest::screen_row(screen, n); }

// Keys typed ahead reach the program as a PC's type-ahead buffer holds
// them, and its flush (status checks and reads until none is left) takes
// every one of them, not only the first.
TEST_F(TerminalRun, AFlushTakesEveryKeyTypedAhead) {
    const fs::path trace = dir_ / "trace.jsonl";
    TmuxSession s(program("diskprep", "--trace " + trace.string() + " --trace-devices disk"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("-l '2\rc\ryyy'");  // one write: the last three are type-ahead at the flush
    ASSERT_TRUE(s.wait_for("To cancel,  enter N.")) << s.capture();
    // No answer typed in yet. The pane may show the question before the
    // rows above it are drawn anew: row 3 is looked at once it is.
    std::string screen = s.capture();
    for (int i = 0; i < 200 && row(screen, 3) == "2 ----- Surface Analysis"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        screen = s.capture();
    }
    EXPECT_EQ(row(screen, 3), "");
    s.send("n Enter");
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("0 Enter");
    expect_ended(s, 0);
    // The scan never started: no 'y' was left for its question, only the
    // geometry call touched the disk.
    std::string text = testsupport::read_file(trace);
    std::vector<testsupport::TraceLine> disk = testsupport::read_trace(text, "disk");
    ASSERT_FALSE(disk.empty()) << text;
    for (const testsupport::TraceLine& line : disk) EXPECT_EQ(line.num("ah"), 0x08) << text;
}

TEST_F(TerminalRun, RedirectedStandardOutputStillShowsTheScreenOnTheTerminal) {
    TmuxSession s(program("diskprep", "> " + (dir_ / "out.txt").string()));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("0 Enter");
    expect_ended(s, 0);
    // The last screen stays on the terminal too, not in the file.
    EXPECT_EQ(s.capture_history().substr(0, 23), "FIXED DISK FORMAT MENU\n");
    EXPECT_EQ(testsupport::read_file(dir_ / "out.txt"), "");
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
    // The panel's line is the last word, after the PC's last screen.
    const std::string pane = s.capture_history();
    EXPECT_EQ(pane.substr(0, 23), "FIXED DISK FORMAT MENU\n") << pane;
    EXPECT_NE(pane.find("Enter your choice:\ndiskprep: the machine was switched off from the panel\nEXIT=130\n"),
              std::string::npos)
        << pane;
    EXPECT_EQ(pane.find("stopped by"), std::string::npos) << pane;
    EXPECT_NE(termtest::run_command("cat " + (dir_ / "machine.toml").string()).find("state = \"ready\""),
              std::string::npos);  // the owner's file keeps its printer state
}

// The first 25 rows of a pane, or of a headless run's final screen.
std::string pc_rows(const std::string& screen) {
    std::string rows;
    for (int n = 0; n < 25; ++n) rows += row(screen, n) + "\n";
    return rows;
}

// A Surface Analysis shows in the terminal the headless run's screens, row
// for row, at each of its key waits: the question over the menu, the
// counts over the progress line, the answer, the menu over the counts.
TEST_F(TerminalRun, AScanShowsTheHeadlessScreensRowForRow) {
    const char* const steps[][2] = {
        {"2<Enter>c<Enter>", "2 Enter c Enter"},
        {"y<Enter>", "y Enter"},
        {"n", "n"},
        {"<Enter>", "Enter"},
    };
    std::string keys;
    std::vector<std::string> headless;
    for (const auto& step : steps) {
        keys += step[0];
        // The keys run out at the wait: the final screen is printed there.
        headless.push_back(pc_rows(termtest::run_command(program("diskprep", "--keys '" + keys + "' 2>/dev/null"))));
    }
    ASSERT_NE(headless[1].find("GOOD TRACKS ---------------- 2458"), std::string::npos) << headless[1];
    TmuxSession s(program("diskprep"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    for (size_t i = 0; i < headless.size(); ++i) {
        s.send(steps[i][1]);
        std::string shown;
        for (int tries = 0; tries < 200 && (shown = pc_rows(s.capture())) != headless[i]; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(shown, headless[i]) << "after " << steps[i][1];
    }
    s.send("0 Enter");
    expect_ended(s, 0);
}

// The panel drawn over the PC's screen goes away whole when it closes:
// the terminal shows the PC's screen as it was, cell for cell.
TEST_F(TerminalRun, ClosingThePanelGivesBackThePcsScreenWhole) {
    TmuxSession s(program("diskprep"));
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    const std::string before = s.capture();
    s.send("C-]");
    ASSERT_TRUE(s.wait_for("Machine panel")) << s.capture();
    s.send("Escape");
    std::string after;
    for (int i = 0; i < 200 && (after = s.capture()) != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(after, before);
    s.send("0 Enter");
    expect_ended(s, 0);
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

// Signals sent from outside (an interrupt too: the terminal's Ctrl-C is a
// key here) restore the terminal, and the program dies of them.
TEST_F(TerminalRun, AFatalSignalStillRestoresTheTerminal) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TmuxSession s(program("diskprep"));
        ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
        termtest::run_command("pkill -" + std::to_string(sig) + " -f '^" + termtest::bin("diskprep/diskprep") +
                              " --machine " + dir_.string() + "'");
        expect_ended(s, 128 + sig);
    }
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

// Keys typed while the PC's screen cannot be shown wait for it: typed
// blind, "4 C Y" would format the disk.
TEST_F(TerminalRun, KeysTypedWhileTheScreenIsHiddenWaitForIt) {
    TmuxSession s(program("diskprep"), 70, 20);
    ASSERT_TRUE(s.wait_for("at least 80 x 25")) << s.capture();
    const std::string shown = s.capture();
    EXPECT_EQ(row(shown, 0), "The PC's screen needs a terminal of at least 80 x 25;");
    EXPECT_EQ(row(shown, 1), "this one is 70 x 20. Please enlarge the window.");
    EXPECT_EQ(row(shown, 2), "Keys typed meanwhile wait for the screen;");
    EXPECT_EQ(row(shown, 3), "Ctrl-C, Ctrl-\\ (Break) and Ctrl-] (panel) act now.");
    s.send("0 Enter");
    EXPECT_FALSE(s.wait_for("EXIT=", std::chrono::milliseconds(500))) << s.capture();
    s.resize(80, 26);
    // The keys arrive once the screen shows: "0" is typed, Enter ends the program.
    expect_ended(s, 0);
}

TEST_F(TerminalRun, CtrlCActsWhileTheScreenIsHidden) {
    TmuxSession s(program("diskprep"), 70, 20);
    ASSERT_TRUE(s.wait_for("at least 80 x 25")) << s.capture();
    s.send("4 c y C-c");
    expect_ended(s, 130);
}

TEST_F(TerminalRun, ThePanelOpensWhileTheScreenIsHidden) {
    TmuxSession s(program("diskprep"), 70, 20);
    ASSERT_TRUE(s.wait_for("at least 80 x 25")) << s.capture();
    s.send("C-]");
    ASSERT_TRUE(s.wait_for("Machine panel")) << s.capture();
    s.send("q");
    expect_ended(s, 130);
}

// The note of a first use stays on the terminal until it has been read.
TEST_F(TerminalRun, FirstUseSaysWhereTheMachineWasMadeBeforeTheScreenIsThePcs) {
    const fs::path folder = dir_ / "first";
    TmuxSession s("PCMAINT_MACHINE=" + folder.string() + " " + termtest::bin("diskprep/diskprep"));
    ASSERT_TRUE(s.wait_for("press Enter to start diskprep")) << s.capture();
    std::string shown = s.capture();
    std::erase(shown, '\n');  // the long folder name wraps
    EXPECT_NE(shown.find("diskprep: made the default machine in " + folder.string() + "diskprep: press Enter"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(fs::exists(folder / "machine.toml"));
    s.send("Enter");
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.send("0 Enter");
    expect_ended(s, 0);
}

// A terminal that hangs up while the program waits, with the hangup
// signal ignored (nohup): the program ends as with no keys left, rather
// than waiting on a terminal that is gone.
TEST_F(TerminalRun, ATerminalThatHangsUpEndsTheWait) {
    const std::string status = (dir_ / "exit-status").string();
    // In the sanitizer build the leak check at exit stops the process with a
    // tracer that can hang once its terminal is gone; the check has nothing
    // to do with what this test looks at.
    TmuxSession s("trap '' HUP; ASAN_OPTIONS=detect_leaks=0 " + program("diskprep") + "; echo $? > " + status +
                  ".part; mv " + status + ".part " + status);
    ASSERT_TRUE(s.wait_for("Enter your choice:")) << s.capture();
    s.hang_up();
    for (int i = 0; i < 200 && !fs::exists(status); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(termtest::run_command("cat " + status + " 2>/dev/null"), "124\n");
}

// The panel key typed while the program is busy (here in the pauses after
// "Test Successful"), with the panel's keys right behind it: those keys
// are for the panel, which opens while the program runs on.
TEST_F(TerminalRun, KeysAfterThePanelKeyGoToThePanelDuringWork) {
    TmuxSession s(program("coprotest", "20"));
    ASSERT_TRUE(s.wait_for("Test Successful")) << s.capture();
    s.send("C-] 2");  // the panel key and the panel's 2 at once
    ASSERT_TRUE(s.wait_for("printer: offline")) << s.capture();
    s.send("Escape");
    ASSERT_TRUE(s.wait_for("printer offline")) << s.capture();
    s.send("C-c");
    expect_ended(s, 130);
}

}  // namespace
