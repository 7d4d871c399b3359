// pcmachine run ended from outside while its emulator runs: nothing runs
// on afterwards, nothing of the run is left behind, the folder's lock is
// free again; after a SIGKILL, the next run takes the scratch folder away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "folder/folder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/engine.h"

namespace {

namespace fs = std::filesystem;
using testsupport::built_file;

using pcmachine::emulator_program;
using testsupport::installed;

// The children of a process, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;) out.push_back(child);
    return out;
}

// Gone, or a zombie nobody reaps: it runs no more.
bool dead(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    if (stat.empty()) return true;
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

template <class Predicate>
bool within(std::chrono::seconds limit, Predicate p) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!p()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> scratch_folders(const fs::path& tmp) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp)) out.push_back(e.path().filename().string());
    return out;
}

bool lock_free(const fs::path& folder) {
    const int fd = ::open((folder / folder::lock_file_name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

class RunKilled : public ::testing::TestWithParam<std::tuple<std::string, int>> {
protected:
    void SetUp() override {
        engine_ = std::get<0>(GetParam());
        if (!installed(emulator_program(engine_))) GTEST_SKIP() << emulator_program(engine_) << " is not installed";
        folder_ = dir_.path() / "pc";
        tmp_ = dir_.path() / "tmp";
        fs::create_directory(tmp_);
        ASSERT_EQ(testsupport::run_process(built_file("tools/pcmachine/pcmachine"), {"create", folder_.string()}).status, 0);
    }

    // pcmachine run with TMPDIR of this test's own, on keys that keep the
    // program at its menu a long while.
    std::unique_ptr<pcmachine::Child> start_run(const std::string& keys) {
        pcmachine::ChildCommand c = pcmachine::child_command(
            "pcmachine",
            {built_file("tools/pcmachine/pcmachine"), "run", folder_.string(), "--engine", engine_, "diskprep", "--keys", keys,
             "--write"},
            dir_.path() / "run.err");
        c.env = {"TMPDIR=" + tmp_.string()};
        return std::make_unique<pcmachine::Child>(c);
    }

    static std::string menu_keys() {
        std::string keys;
        for (int i = 0; i < 3000; ++i) keys += "5<Enter>";
        return keys;
    }

    // The emulator, once pcmachine has started it.
    pid_t emulator_of(pcmachine::Child& run) {
        pid_t found = -1;
        within(std::chrono::seconds(120), [&] {
            for (pid_t c : children_of(run.pid())) found = c;
            return found > 0 || run.exited();
        });
        return found;
    }

    testsupport::TempDir dir_;
    std::string engine_;
    fs::path folder_, tmp_;
};

TEST_P(RunKilled, EndsTheEmulatorAndLeavesNothingBehind) {
    const int sig = std::get<1>(GetParam());
    std::unique_ptr<pcmachine::Child> run = start_run(menu_keys());
    const pid_t emulator = emulator_of(*run);
    ASSERT_GT(emulator, 0) << testsupport::read_file(dir_.path() / "run.err");
    EXPECT_FALSE(lock_free(folder_)) << "the folder's lock is held while the emulator runs";
    ::kill(run->pid(), sig);
    ASSERT_TRUE(within(std::chrono::seconds(60), [&] { return run->exited(); }));
    if (!within(std::chrono::seconds(30), [&] { return dead(emulator); })) {
        ::kill(emulator, SIGKILL);  // a failed case leaves nothing running
        ADD_FAILURE() << "the emulator runs on";
    }
    if (sig != SIGKILL) {
        EXPECT_EQ(run->status(), 128 + sig) << testsupport::read_file(dir_.path() / "run.err");
        EXPECT_EQ(scratch_folders(tmp_), std::vector<std::string>{});
    } else {
        EXPECT_EQ(scratch_folders(tmp_).size(), 1u);
    }
    EXPECT_TRUE(lock_free(folder_));
    // Bochs's lock file of the image goes too.
    EXPECT_FALSE(fs::exists(folder_ / "disk-c.img.lock"));
    // The next run works, and takes away what a SIGKILL left.
    std::unique_ptr<pcmachine::Child> next = start_run("0<Enter>");
    ASSERT_TRUE(within(std::chrono::seconds(240), [&] { return next->exited(); }));
    EXPECT_EQ(next->status(), 0) << testsupport::read_file(dir_.path() / "run.err");
    EXPECT_EQ(scratch_folders(tmp_), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder_ / "disk-c.img.lock"));
}

INSTANTIATE_TEST_SUITE_P(
    Engines, RunKilled,
    ::testing::Combine(::testing::Values("dosbox", "qemu", "bochs"), ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGKILL)),
    [](const ::testing::TestParamInfo<std::tuple<std::string, int>>& info) {
        const int sig = std::get<1>(info.param);
        return std::get<0>(info.param) + "_" +
               (sig == SIGTERM ? "sigterm" : sig == SIGINT ? "sigint" : sig == SIGHUP ? "sighup" : "sigkill");
    });

}  // namespace
