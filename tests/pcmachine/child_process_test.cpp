// The one way an emulator is started and ended: what the child gets as
// standard input, its process group, the descriptors it keeps, its log,
// and its end, with everything it started.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/support/files.h"
#include "tools/pcmachine/emulators/child_process.h"

namespace {

using namespace pcmachine;
namespace fs = std::filesystem;

// The script's standard output, once it has ended.
std::string run_script(const std::string& script, ChildCommand c = {}) {
    testsupport::TempDir dir;
    const fs::path out = dir.path() / "out";
    c.argv = {"/bin/sh", "-c", "{ " + script + "; } > " + out.string()};
    Child child(c);
    EXPECT_TRUE(child.wait(std::chrono::seconds(60)));
    EXPECT_EQ(child.status(), 0);
    return testsupport::read_file(out);
}

TEST(Child, StandardInputIsNothingUnlessGiven) {
    EXPECT_EQ(run_script("readlink /proc/self/fd/0"), "/dev/null\n");
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ChildCommand c;
    c.input = pipe_fds[0];
    ASSERT_EQ(::write(pipe_fds[1], "keys\n", 5), 5);
    ::close(pipe_fds[1]);
    EXPECT_EQ(run_script("cat", c), "keys\n");
    ::close(pipe_fds[0]);
}

TEST(Child, RunsInAProcessGroupOfItsOwnUnlessItReadsTheTerminal) {
    // Field 5 of /proc/self/stat is the process group.
    const std::string script = "read -r a b c d e rest < /proc/self/stat; [ \"$e\" = \"$$\" ] && echo own || echo ours";
    EXPECT_EQ(run_script(script), "own\n");
    ChildCommand c;
    c.terminal_input = true;
    EXPECT_EQ(run_script(script, c), "ours\n");
}

TEST(Child, KeepsTheDescriptorsItIsGivenAndNoOther) {
    const int kept = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ChildCommand c;
    c.keep = {kept};
    const std::string script = "[ -e /proc/self/fd/" + std::to_string(kept) + " ] && echo kept; [ -e /proc/self/fd/" +
                               std::to_string(other) + " ] && echo other; true";
    EXPECT_EQ(run_script(script, c), "kept\n");
    ::close(kept);
    ::close(other);
}

// What the command sets replaces our own value (the first of two would
// win), and a name alone takes the variable away.
TEST(Child, ItsEnvironmentSetsReplacesAndRemoves) {
    ::setenv("PCMAINT_CHILD_TEST_SET", "ours", 1);
    ::setenv("PCMAINT_CHILD_TEST_GONE", "ours", 1);
    ChildCommand c;
    c.env = {"PCMAINT_CHILD_TEST_SET=its", "PCMAINT_CHILD_TEST_GONE", "PCMAINT_CHILD_TEST_NEW=new"};
    // The environment as exec gave it, before the shell tidies it.
    EXPECT_EQ(run_script("tr '\\0' '\\n' < /proc/$$/environ | grep '^PCMAINT_CHILD_TEST_' | sort", c),
              "PCMAINT_CHILD_TEST_NEW=new\nPCMAINT_CHILD_TEST_SET=its\n");
    ::unsetenv("PCMAINT_CHILD_TEST_SET");
    ::unsetenv("PCMAINT_CHILD_TEST_GONE");
}

TEST(Child, ItsStandardErrorGoesToTheLog) {
    testsupport::TempDir dir;
    Child child(child_command("sh", {"/bin/sh", "-c", "echo to-log >&2; exit 3"}, dir.path() / "log"));
    ASSERT_TRUE(child.wait(std::chrono::seconds(60)));
    EXPECT_EQ(child.status(), 3);
    EXPECT_EQ(testsupport::read_file(dir.path() / "log"), "to-log\n");
    EXPECT_EQ(log_tail(dir.path() / "log", 10), "  to-log\n");
}

// A child that ignores SIGTERM is killed, and so is what it started.
TEST(Child, StopEndsTheWholeGroup) {
    testsupport::TempDir dir;
    const fs::path pid_file = dir.path() / "pid";
    Child child(child_command(
        "sh", {"/bin/sh", "-c", "trap '' TERM; sleep 600 & echo $! > " + pid_file.string() + "; wait; wait"}));
    for (int i = 0; i < 3000 && testsupport::read_file(pid_file).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t grandchild = std::stoi(testsupport::read_file(pid_file));
    child.stop();
    EXPECT_EQ(child.status(), 128 + SIGKILL);
    bool gone = false;
    for (int i = 0; i < 3000 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        gone = text.empty() || text.find(") Z") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "what the child started runs on";
}

}  // namespace
