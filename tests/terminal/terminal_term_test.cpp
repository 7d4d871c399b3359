// A terminal that cannot show the PC's screen is refused before anything
// is made, with a line that says what to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "terminal_fixture.h"
#include "tests/support/files.h"
#include "tmux_session.h"

namespace fs = std::filesystem;
using termtest::TmuxSession;

namespace {

using UnusableTerminal = termtest::MachineInTerminal;

struct Term {
    const char* name;
    const char* env;  // before the program's command line
    const char* fault;
};

void PrintTo(const Term& t, std::ostream* os) { *os << t.name; }

const Term terms[] = {
    {"unset", "env -u TERM", "TERM is not set"},
    {"empty", "TERM=", "TERM is not set"},
    {"dumb", "TERM=dumb", "a terminal of type TERM=dumb cannot move its cursor"},
    {"unknown", "TERM=no-such-terminal", "TERM=no-such-terminal is a terminal type this system does not know"},
};

class Refused : public UnusableTerminal, public ::testing::WithParamInterface<Term> {};

TEST_P(Refused, WithOneLineAndExitStatus69) {
    const Term& t = GetParam();
    const fs::path fresh = dir_ / "fresh";
    const fs::path err = dir_ / "err.txt";
    TmuxSession s(std::string("PCMAINT_MACHINE=") + fresh.string() + " " + t.env + " " +
                  termtest::bin("diskprep/diskprep") + " 2>" + err.string());
    expect_ended(s, 69);
    EXPECT_EQ(testsupport::read_file(err),
              std::string("diskprep: the terminal cannot show the PC's screen: ") + t.fault +
                  "; set TERM to the terminal's type (TERM=xterm-256color, say) or run headless with --keys\n");
    EXPECT_FALSE(fs::exists(fresh));  // no default machine made
}

INSTANTIATE_TEST_SUITE_P(Terms, Refused, ::testing::ValuesIn(terms),
                         [](const auto& info) { return std::string(info.param.name); });

// Headless, the terminal's type does not matter.
TEST_F(UnusableTerminal, KeysRunWithoutTerm) {
    TmuxSession s("env -u TERM " + program("diskprep", "--keys '0<Enter>' >/dev/null"));
    expect_ended(s, 0);
}

}  // namespace
