// pcmachine run against guests and emulators that misbehave: fake
// emulators (shell scripts first on $PATH) that speak the COM1 protocol or
// write the DOSBox screen file badly. Nothing they send is believed: texts
// are shown escaped, numbers out of their range are a garbled line, the
// files they write are read with a bound, and no run outlasts its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/pcmachine/emulators/engine.h"

namespace {

namespace fs = std::filesystem;
using testsupport::built_file;

// The diskette's probe and the KEY lines that pcmachine answers before the
// program starts: 48 CMOS writes (0Eh-3Fh but 32h and 37h) and the menu key.
const std::string qemu_prelude =
    "printf '\\005'; i=0; while [ $i -lt 49 ]; do printf 'KEY\\n'; i=$((i+1)); done; ";
const std::string started = qemu_prelude + "printf 'RUN DISKPREP.COM\\n'; ";
// The emulator waits to be ended, reading nothing.
const std::string stay = "exec sleep 120";
// DOSBox's drive C, where the test copy's screen file goes.
const std::string dosbox_c = "c=\"$(dirname \"$2\")/c\"; ";

// A folder, and a fake emulator of an engine first on $PATH: a shell
// script that the engine starts in the emulator's place.
struct FakeEmulator {
    FakeEmulator(std::string engine, const std::string& script, const std::vector<std::string>& create = {})
        : engine_(std::move(engine)) {
        fs::create_directory(bin());
        const fs::path fake = bin() / pcmachine::emulator_program(engine_);
        testsupport::write_file(fake, "#!/bin/sh\n" + script + "\n");
        fs::permissions(fake, fs::perms::owner_all);
        std::vector<std::string> args = {"create", folder()};
        args.insert(args.end(), create.begin(), create.end());
        const auto r = testsupport::run_process(built_file("tools/pcmachine/pcmachine"), args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    fs::path bin() const { return dir.path() / "bin"; }
    std::string folder() const { return dir.str() + "/pc"; }
    // pcmachine run of `program` on the fake; `env` adds to or replaces
    // PATH (the fake's folder first), TMPDIR and FAKE_OUT (a file for the fake).
    testsupport::ProcessResult run(const std::string& program, const std::vector<std::string>& more,
                                   const std::map<std::string, std::optional<std::string>>& env = {}) const {
        std::vector<std::string> args = {"run", folder(), "--engine", engine_, program};
        args.insert(args.end(), more.begin(), more.end());
        std::map<std::string, std::optional<std::string>> all = {{"PATH", bin().string() + ":" + std::getenv("PATH")},
                                                                 {"TMPDIR", dir.str()},
                                                                 {"FAKE_OUT", dir.str() + "/fake.out"}};
        for (const auto& [name, value] : env) all[name] = value;
        return testsupport::run_process(built_file("tools/pcmachine/pcmachine"), args, "", all);
    }
    testsupport::TempDir dir;

private:
    std::string engine_;
};

struct Case {
    const char* name;
    const char* engine;  // the fake's engine
    std::string script;  // the fake emulator's shell script
    int status;
    std::string err;     // standard error, whole
    const char* limit = nullptr;  // PCMAINT_RUN_LIMIT
};

std::vector<Case> cases() {
    return {
        {"RunNameWithEscapes", "qemu", qemu_prelude + "printf 'RUN \\033[31mEVIL\\033[0m.COM\\n'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: RUN \\x1B[31mEVIL\\x1B[0m.COM\n"},
        {"TerminalTitleAndColour", "qemu", qemu_prelude + "printf '\\033]0;PWNED\\007\\033[31m\\n'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: \\x1B]0;PWNED\\x07\\x1B[31m\n"},
        {"LineWithoutEnd", "qemu", qemu_prelude + "printf 'KEYKEYKEYKEYKEYKEYKEYKEYKEYKEYKEYKEY'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: KEYKEYKEYKEYKEYKEYKEYKEYKEYKEYKEY...\n"},
        {"EndCode255", "qemu", started + "printf 'END 255\\nSCREEN 3 24 79\\n'; head -c 4000 /dev/zero; " + stay, 255, ""},
        {"EndCode256", "qemu", started + "printf 'END 256\\n'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: END 256\n"},
        {"EndCodeNegative", "qemu", started + "printf 'END -1\\n'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: END -1\n"},
        {"ScreenNumbersOutOfRange", "qemu", started + "printf 'END 0\\nSCREEN -7 100000 -2147483648\\n'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: SCREEN -7 100000 -2147483648\n"},
        {"ScreenColumn256", "qemu", started + "printf 'END 0\\nSCREEN 3 24 256\\n'; " + stay, 70,
         "pcmachine: the diskette's test line is garbled: SCREEN 3 24 256\n"},
        {"EnqFlood", "qemu", "while :; do printf '\\005\\005\\005\\005\\005\\005\\005\\005'; done", 70,
         "pcmachine: the run passed its limit of 2 seconds and was ended\n", "2"},
        {"SilentLine", "qemu", started + stay, 70, "pcmachine: the run passed its limit of 2 seconds and was ended\n",
         "2"},
        {"EmulatorEndsWithEscapesInItsLog", "qemu", "printf '\\033[2Jgone\\n' >&2; exit 3", 70,
         "pcmachine: qemu ended before the program did\n  \\x1B[2Jgone\n"},
        {"ScreenFileThatNeverStopsGrowing", "dosbox",
         dosbox_c + "while :; do head -c 1048576 /dev/zero | tr '\\000' S; done >> \"$c/PCSCREEN.BIN\"", 70,
         "pcmachine: PCSCREEN.BIN grew past 8 MB, more than any run writes; the run was ended\n"},
        {"EndRecordOfNoKnownWay", "dosbox",
         dosbox_c + "{ printf 'E\\003\\000\\000\\011'; head -c 4011 /dev/zero; } > \"$c/PCSCREEN.BIN\"; " + stay, 70,
         "pcmachine: the test copy's screen records are garbled\n"},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileGuest : public ::testing::TestWithParam<Case> {};

TEST_P(HostileGuest, IsNotBelieved) {
    const Case& c = GetParam();
    const FakeEmulator fake(c.engine, c.script);
    std::map<std::string, std::optional<std::string>> env;
    if (c.limit) env["PCMAINT_RUN_LIMIT"] = c.limit;
    const auto r = fake.run("diskprep", {"--keys", "x"}, env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    // The scratch folder went with the run.
    for (const auto& e : fs::directory_iterator(fake.dir.path()))
        EXPECT_NE(e.path().filename().string().rfind("pcmachine-run-", 0), 0u) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Fakes, HostileGuest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });


// The scratch copy of a sparse image keeps its holes: the fake reports the
// blocks its drive image takes.
TEST(RunScratch, TheCopyOfASparseImageStaysSparse) {
    FakeEmulator fake("qemu", "for a; do case \"$a\" in *copy-0.img*) stat -c %b \"${a##*file=}\" > \"$FAKE_OUT\";; esac; done",
                  {"--drive", "c=1024x16x63"});
    const auto r = fake.run("diskprep", {"--keys", "x"});
    EXPECT_EQ(r.status, 70) << r.err;
    const std::string blocks = testsupport::read_file(fake.dir.path() / "fake.out");
    ASSERT_FALSE(blocks.empty()) << r.err;
    EXPECT_LT(std::stoll(blocks) * 512, 64ll << 20) << "of a drive of 528 MB";
}

// A run that cannot start its emulator (not installed: 69) marks no image
// as written by an emulator and leaves its --screen file as it was.
TEST(RunScratch, AnEmulatorThatNeverStartedWritesNothing) {
    FakeEmulator fake("qemu", "exit 0");
    const std::string screen = fake.dir.str() + "/screens.jsonl";
    testsupport::write_file(screen, "before\n");
    fs::create_directory(fake.dir.path() / "empty");
    const auto r = fake.run("diskprep", {"--keys", "x", "--write", "--screen", screen},
                            {{"PATH", (fake.dir.path() / "empty").string()}});
    EXPECT_EQ(r.status, 69) << r.err;
    EXPECT_EQ(r.err, "pcmachine: qemu-system-i386 is not installed (Debian package qemu-system-x86)\n");
    EXPECT_EQ(testsupport::read_file(screen), "before\n");
    const auto show = testsupport::run_process(built_file("tools/pcmachine/pcmachine"), {"show", fake.folder()});
    EXPECT_EQ(show.out.find("written by an emulator"), std::string::npos) << show.out;
}

// The diskette's menu takes a run number of 79 characters: one more is
// refused before anything starts.
TEST(RunScratch, TheDiskettesTailLimitIsSeventyNine) {
    const FakeEmulator fake("qemu", "exit 0");
    auto coprotest = [&](size_t n) { return fake.run("coprotest", {"--keys", "x", "--", std::string(n, '7')}); };
    const auto at = coprotest(79);
    EXPECT_EQ(at.status, 70) << at.err;
    EXPECT_EQ(at.err, "pcmachine: qemu ended before the program did\n");
    const auto past = coprotest(80);
    EXPECT_EQ(past.status, 64) << past.err;
    EXPECT_EQ(past.err_lines().at(0).rfind("pcmachine: the qemu engine takes a command tail of at most 79 characters", 0),
              0u)
        << past.err;
}

}  // namespace
