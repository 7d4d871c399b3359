// Ways out of a terminal run that the programs themselves never take: a
// program that returns, the machine failing with an error, a crash signal.
// The test binary plays the program: started with PCMAINT_TERMINAL_CHILD
// set, it runs that program in the terminal instead of the tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/run.h"
#include "platform/bios.h"
#include "terminal_fixture.h"
#include "tmux_session.h"

namespace {

// Writes a line on standard error while the terminal holds it.
void note(const char* text) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
}

int returning_main(std::string_view) {
    note("returning with 3");
    return 3;
}

int failing_main(std::string_view) {
    note("written before the fault");
    throw std::runtime_error("the disk went away");
}

int crashing_main(std::string_view) {
    note("written before the crash");
    std::abort();
}

const int child_status = [] {
    const char* which = std::getenv("PCMAINT_TERMINAL_CHILD");
    if (!which) return 0;
    std::string_view w = which;
    host::ProgramMain main = w == "return" ? returning_main : w == "fail" ? failing_main : crashing_main;
    host::ProgramInfo info{"child", main, false};
    char name[] = "child";
    char* argv[] = {name, nullptr};
    std::exit(host::run_program(info, 1, argv));
}();

class TerminalWayOut : public termtest::MachineInTerminal {
protected:
    std::string child(const std::string& which) const {
        return "PCMAINT_TERMINAL_CHILD=" + which + " PCMAINT_MACHINE=" + dir_.string() + " " +
               std::filesystem::read_symlink("/proc/self/exe").string();
    }
};

TEST_F(TerminalWayOut, AProgramThatReturnsEndsWithItsCode) {
    termtest::TmuxSession s(child("return"));
    expect_ended(s, 3);
    EXPECT_NE(s.capture().find("child: returning with 3"), std::string::npos) << s.capture();
}

TEST_F(TerminalWayOut, AMachineErrorRestoresTheTerminalAndShowsWhatWasHeld) {
    termtest::TmuxSession s(child("fail"));
    expect_ended(s, 70);
    std::string text = s.capture();
    EXPECT_NE(text.find("written before the fault"), std::string::npos) << text;
    EXPECT_NE(text.find("child: the machine failed: the disk went away"), std::string::npos) << text;
}

TEST_F(TerminalWayOut, ACrashSignalRestoresTheTerminalAndShowsWhatWasHeld) {
    termtest::TmuxSession s(child("crash"));
    expect_ended(s, 128 + SIGABRT);
    EXPECT_NE(s.capture().find("written before the crash"), std::string::npos) << s.capture();
}

}  // namespace
