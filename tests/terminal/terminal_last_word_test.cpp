// A terminal run leaves the PC's last screen in the terminal, then one
// line of how it ended.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "terminal_fixture.h"
#include "tmux_session.h"

using termtest::TmuxSession;

namespace {

using LastWord = termtest::MachineInTerminal;

// A headless run's final screen (25 lines) as the terminal keeps it: from
// the first row with text to the last.
std::string shown_rows(const std::string& screen) {
    const size_t first = screen.find_first_not_of('\n');
    if (first == std::string::npos) return "";
    const size_t start = screen.rfind('\n', first) == std::string::npos ? 0 : screen.rfind('\n', first) + 1;
    return screen.substr(start, screen.find_last_not_of('\n') + 2 - start);
}

struct Ending {
    const char* name;
    const char* program;
    const char* args;
    const char* wait_for;  // shown before the keys are sent
    const char* tmux_keys;
    const char* script_keys;  // the same keys for the headless run
    const char* last_word;
    int status;
};

const Ending endings[] = {
    {"through_dos", "coprotest", "-- 1", nullptr, nullptr, "", "coprotest ended, return code 0", 0},
    {"by_ctrl_c", "diskprep", "", "Enter your choice:", "C-c", "<Ctrl-C>", "diskprep stopped by Ctrl-C", 130},
    {"by_ctrl_break", "diskprep", "", "Enter your choice:", "'C-\\'", "<Ctrl-Break>",
     "diskprep stopped by Ctrl-Break", 130},
    {"by_restart", "setup", "--clock '1987-12-25 10:00:00'", "Instructions:", "Escape y", "<Esc>y",
     "setup: the machine restarted", 0},
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class LastWordOf : public LastWord, public ::testing::WithParamInterface<Ending> {};

TEST_P(LastWordOf, TheLastScreenStaysThenOneLineSaysHowItEnded) {
    const Ending& e = GetParam();
    const std::string headless = termtest::run_command(
        program(e.program, std::string("--keys '") + e.script_keys + "' " + e.args) + " 2>/dev/null");
    ASSERT_FALSE(shown_rows(headless).empty()) << headless;
    TmuxSession s(program(e.program, e.args));
    if (e.wait_for) {
        ASSERT_TRUE(s.wait_for(e.wait_for)) << s.capture();
        s.send(e.tmux_keys);
    }
    expect_ended(s, e.status);
    const std::string pane = s.capture_history();
    const std::string expected =
        shown_rows(headless) + e.last_word + "\nEXIT=" + std::to_string(e.status) + "\n";
    EXPECT_EQ(pane.substr(0, expected.size()), expected) << pane;
}

INSTANTIATE_TEST_SUITE_P(Endings, LastWordOf, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
