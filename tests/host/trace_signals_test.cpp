// A fatal signal while a trace file is written: the lines the machine
// still held are in the file, then the signal takes its course.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/trace_signals.h"
#include "machine/trace.h"
#include "tests/support/files.h"

namespace {

constexpr int lines_made = 1000;

std::string expected_lines() {
    std::string want;
    for (int i = 0; i < lines_made; ++i) want += "{\"dev\":\"disk\",\"n\":" + std::to_string(i) + "}\n";
    return want;
}

// The child makes the lines (fewer than the trace writes out by itself),
// starts one more that it never finishes, and is hit by `sig`.
[[noreturn]] void make_lines_then_die(int fd, int sig) {
    ::alarm(30);
    machine::Trace trace;
    trace.set_output_fd(fd);
    host::TraceSignals signals;
    for (int i = 0; i < lines_made; ++i) trace.line(machine::Device::disk).num("n", i);
    auto unfinished = trace.line(machine::Device::disk);
    unfinished.num("n", -1);
    ::kill(::getpid(), sig);
    ::_exit(3);  // not reached: the signal ends the process
}

}  // namespace

TEST(TraceSignals, AFatalSignalLeavesEveryFinishedLineAndEndsTheProcessAsBefore) {
    testsupport::TempDir dir;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const std::string path = dir.str() + "/trace-" + std::to_string(sig) + ".jsonl";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) make_lines_then_die(fd, sig);
        ::close(fd);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(testsupport::read_file(path), expected_lines());
    }
}

// A signal the process was started ignoring stays ignored.
TEST(TraceSignals, AnIgnoredSignalStaysIgnored) {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);
    {
        host::TraceSignals signals;
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    sigaction(SIGHUP, &before, nullptr);
}
