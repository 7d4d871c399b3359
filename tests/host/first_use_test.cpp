// First use and hostile folders, as processes: the default machine made
// whole or finished later, planted names, refused runs that make nothing,
// one-line refusals, where the final screen goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "folder/folder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_process;
using testsupport::TempDir;

const std::string diskprep = testsupport::built_program("diskprep");

// A default folder of its own: PCMAINT_MACHINE names it.
std::map<std::string, std::optional<std::string>> default_at(const fs::path& folder) {
    return {{"PCMAINT_MACHINE", folder.string()}, {"XDG_DATA_HOME", std::nullopt}};
}

// True when a control byte stands anywhere before the last byte, so a line feed inside a message
// counts too. Writing i + 1 < size() avoids size() - 1, which would wrap round on an empty string.
// Without the cast, bytes from 0x80 up would be negative where char is signed and would be taken
// for control bytes.
bool has_raw_control_byte(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)  // the last is the line end
        if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7F) return true;
    return false;
}

// Each round starts diskprep on a folder that does not exist yet, kills it after 0 to 15 ms, then
// runs it again to its end on whatever is left. That second run must exit with 0 and leave a
// folder that load_folder accepts, with no name containing .new in it.
TEST(FirstUse, AKillAtAnyMomentLeavesNoFolderOrOneTheNextRunFinishes) {
    TempDir tmp;
    // The fixed seed gives the same sequence of delays on each run of the test; where in
    // diskprep's work a kill lands still depends on the machine.
    std::mt19937 random(12345);
    // Making the default machine takes a few milliseconds; the kills fall
    // all over that time and a little beyond.
    std::uniform_int_distribution<int> delay_us(0, 15000);
    for (int i = 0; i < 40; ++i) {
        const fs::path folder = tmp.path() / ("m" + std::to_string(i));
        const std::string folder_env = "PCMAINT_MACHINE=" + folder.string();
        pid_t pid = fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            ::setenv("PCMAINT_MACHINE", folder.c_str(), 1);
            execl(diskprep.c_str(), diskprep.c_str(), "--keys", "0<Enter>", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and the buffered output
            // copied from the test process, which exit would run and write a second time.
            _exit(127);
        }
        ::usleep(useconds_t(delay_us(random)));
        ::kill(pid, SIGKILL);
        // Waiting reaps the child, so it is gone before the next run opens the folder. Its status
        // goes unchecked because both ends are allowed: killed midway, or finished before the
        // signal came.
        int status = 0;
        ::waitpid(pid, &status, 0);

        // Whatever was left, the next run works on a whole machine.
        auto r = run_process(diskprep, {"--keys", "0<Enter>"}, "", default_at(folder));
        ASSERT_EQ(r.status, 0) << "after kill " << i << ": " << r.err;
        EXPECT_NO_THROW(folder::load_folder(folder));
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
    }
}

TEST(FirstUse, AFolderHoldingWhatAKilledFirstUseLeftIsFinished) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "machine";
    fs::create_directories(folder);
    // A whole cmos.bin, the temporary of an image cut short, the lock file.
    testsupport::write_file(folder / "cmos.bin", std::string(64, '\0'));
    testsupport::write_file(folder / "disk-c.img.new-4242", "part");
    testsupport::write_file(folder / "machine.lock", "");
    auto r = run_process(diskprep, {"--keys", "0<Enter>"}, "", default_at(folder));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "diskprep: made the default machine in " + folder.string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "disk-c.img.new-4242"));
    // 615 * 4 * 17 * 512 is 21,411,840 bytes, the size of the whole image, where the temporary
    // held 4 bytes.
    EXPECT_EQ(fs::file_size(folder / "disk-c.img"), 615u * 4 * 17 * 512);

    // A file of anyone else's keeps the folder from being taken over.
    const fs::path other = tmp.path() / "other";
    fs::create_directories(other);
    testsupport::write_file(other / "cmos.bin", std::string(64, '\0'));
    testsupport::write_file(other / "notes.txt", "mine");
    r = run_process(diskprep, {"--keys", "0<Enter>"}, "", default_at(other));
    EXPECT_EQ(r.status, 78);
    // Still just cmos.bin and notes.txt: the refused run left nothing of its own behind, not even
    // a lock file.
    EXPECT_EQ(testsupport::listing(other).size(), 2u);
}

// With no directory /nonexistent on the host, the screen file cannot be opened. The machine folder
// must be absent afterwards, so that a run refused for its arguments leaves nothing to clear away.
TEST(FirstUse, ARunRefusedForItsOutputFileMakesNoDefaultMachine) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "machine";
    auto r = run_process(diskprep, {"--keys", "0<Enter>", "--screen", "/nonexistent/x.jsonl"}, "", default_at(folder));
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.err, "diskprep: /nonexistent/x.jsonl: cannot write the screens (No such file or directory)\n");
    EXPECT_FALSE(fs::exists(folder));
}

// Of the two output files only the screen file cannot be opened. The trace file may already have
// been made when the run is refused, so the refusal has to remove it.
TEST(FirstUse, ARunRefusedForItsScreenFileTakesAwayTheTraceFileItMade) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "machine";
    const fs::path trace = tmp.path() / "t.jsonl";
    auto r = run_process(diskprep, {"--keys", "0<Enter>", "--trace", trace.string(), "--screen", "/nonexistent/x.jsonl"},
                         "", default_at(folder));
    EXPECT_EQ(r.status, 73);
    EXPECT_FALSE(fs::exists(trace));
    EXPECT_FALSE(fs::exists(folder));
}

// The unclosed array makes machine.toml invalid. An output file that exists must keep its content,
// so it may not be emptied before the folder is accepted, and one that did not exist must not be
// left behind.
TEST(FirstUse, ARefusedFolderLeavesTheOutputFilesAsTheyWere) {
    testsupport::TempMachine pc;
    testsupport::write_file(pc.dir() / "machine.toml", "model = [\n");
    TempDir out;
    testsupport::write_file(out.path() / "old.jsonl", "kept\n");
    auto r = run_process(diskprep, {"--machine", pc.dir().string(), "--keys", "0<Enter>", "--screen",
                                    (out.path() / "old.jsonl").string(), "--trace", (out.path() / "new.jsonl").string()});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(read_file(out.path() / "old.jsonl"), "kept\n");
    EXPECT_FALSE(fs::exists(out.path() / "new.jsonl"));
}

// A program that opened clock-offset.new for writing and followed the link would overwrite the
// file outside the folder.
TEST(HostileFolder, ALinkPlantedAtTheClockTemporaryRedirectsNothing) {
    testsupport::TempMachine pc;
    TempDir outside;
    const fs::path victim = outside.path() / "file";
    testsupport::write_file(victim, "precious\n");
    fs::create_symlink(victim, pc.dir() / "clock-offset.new");
    // Leaving the date field sets the clock, which saves the offset.
    auto r = run_process(testsupport::built_program("setup"), {"--machine", pc.dir().string(), "--keys", "<Enter><Esc>N"});
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(read_file(victim), "precious\n");
    // symlink_status looks at the name itself. Following links would let a clock-offset that is a
    // link to a regular file pass here, and would let a dangling clock-offset.new count as gone
    // below.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pc.dir() / "clock-offset")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(pc.dir() / "clock-offset.new"))) << "a leftover name, cleared";
}

// The two names that stay each miss one part of the pattern: notes.new-1 does not begin with the
// name of a machine's file, and cmos.bin.new-x does not end in a number.
TEST(HostileFolder, LeftoverTemporariesGoAndTheOwnersFilesStay) {
    testsupport::TempMachine pc;
    for (const char* name : {"cmos.bin.new-999999", "disk-c.img.tracks.new-12", "machine.toml.new-3", "clock-offset.new",
                             "printer.txt.new-77", "notes.new-1", "cmos.bin.new-x"})
        testsupport::write_file(pc.dir() / name, "x");
    auto r = run_process(diskprep, {"--machine", pc.dir().string(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* gone : {"cmos.bin.new-999999", "disk-c.img.tracks.new-12", "machine.toml.new-3", "clock-offset.new",
                             "printer.txt.new-77"})
        EXPECT_FALSE(fs::exists(pc.dir() / gone)) << gone;
    for (const char* kept : {"notes.new-1", "cmos.bin.new-x"}) EXPECT_TRUE(fs::exists(pc.dir() / kept)) << kept;
}

// On Linux a folder can be opened for reading and only the read fails, so a successful open does
// not yet show that there are keys to read.
TEST(Refusals, KeysFileThatIsAFolderIsUnreadable) {
    testsupport::TempMachine pc;
    auto r = run_process(diskprep, {"--machine", pc.dir().string(), "--keys-file", pc.dir().string()});
    EXPECT_EQ(r.status, 66);
    EXPECT_EQ(r.err, "diskprep: " + pc.dir().string() + ": cannot read the keys (it is a folder)\n");
}

TEST(Refusals, ControlCharactersAreShownEscapedOnOneLine) {
    testsupport::TempMachine pc;
    const std::string m = pc.dir().string();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--machine", m, "--keys", "<\x1b[2J>"}, "diskprep: unknown key name <\\x1B[2J> in the keys"},
        {{"--machine", m, "--keys", "<En\nter>"}, "diskprep: unknown key name <En\\nter> in the keys"},
        {{"--machine", m, "--keys", "0", "now\nthen"}, "diskprep: unexpected argument 'now\\nthen' (see --help)"},
        {{"--machine", m + "\n\x1b[31m", "--keys", "0"}, "diskprep: " + m + "\\n\\x1B[31m: missing"},
    };
    // Only the start of the line is compared, over the length of says, so a message may go on
    // after it. In the last case the line feed and the escape byte sit in the folder's name;
    // printed raw, the line feed would split the refusal in two.
    for (const Case& c : cases) {
        auto r = run_process(diskprep, c.args);
        ASSERT_EQ(r.err_lines().size(), 1u) << r.err;
        EXPECT_EQ(r.err_lines()[0].substr(0, c.says.size()), c.says);
        EXPECT_FALSE(has_raw_control_byte(r.err)) << r.err;
    }
}

// The help lists the key names; the refusal says so, and nothing is made.
TEST(Refusals, AnUnknownKeyNameSaysWhereTheKeyNamesAre) {
    // The folder none does not exist either, yet the refusal is about the key name: a bad key is
    // reported ahead of a missing folder.
    testsupport::TempMachine pc;
    for (const char* program : {"diskprep", "coprotest"}) {
        auto r = run_process(testsupport::built_program(program),
                             {"--machine", (pc.dir() / "none").string(), "--keys", "0<Entr>"});
        EXPECT_EQ(r.status, 64);
        EXPECT_EQ(r.err, std::string(program) + ": unknown key name <Entr> in the keys (" + program +
                             " --help lists the key names)\n");
        EXPECT_FALSE(fs::exists(pc.dir() / "none"));
    }
}

TEST(Screens, KeysWithoutScreenPrintTheFinalScreen) {
    testsupport::TempMachine pc;
    auto r = run_process(diskprep, {"--machine", pc.dir().string(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto rows = testsupport::lines(r.out);
    // ASSERT ends the test here on a short screen; EXPECT would go on and index rows that are not
    // there.
    ASSERT_EQ(rows.size(), 25u) << r.out;
    EXPECT_EQ(rows[0], "FIXED DISK FORMAT MENU");
    EXPECT_EQ(rows[9], "Enter your choice: 0");
}

TEST(Screens, ScreenDashWritesTheSnapshotsToStandardOutput) {
    testsupport::TempMachine pc;
    // Comparing with the state before lets the test pass where a file of that name already lies,
    // and still catches a run that makes one where there was none.
    const bool dash_file = fs::exists("-");  // left by some other run, if at all
    auto r = run_process(diskprep, {"--machine", pc.dir().string(), "--keys", "<snap>0<Enter>", "--screen", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = testsupport::lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // rfind with position 0 matches only at the start of the line, so this is a prefix test. The
    // <snap> key gives the first line, before 0 is typed, and the end of the run gives the second.
    EXPECT_EQ(lines[0].rfind("{\"when\":\"snap\",\"rows\":[\"FIXED DISK FORMAT MENU", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"when\":\"end\",", 0), 0u) << lines[1];
    EXPECT_EQ(fs::exists("-"), dash_file);
}

TEST(CommandTail, HostOptionsInTheTailAreWarnedOfAndPassedOn) {
    testsupport::TempMachine pc;
    const std::string coprotest = testsupport::built_program("coprotest");
    // The word 1 starts the tail, so what follows belongs to it even when it looks like an option.
    // The warning names the option without its value: for --trace=t.jsonl it says --trace.
    for (auto [word, option] : {std::pair{"--trace=t.jsonl", "--trace"}, std::pair{"-h", "-h"}}) {
        auto r = run_process(coprotest, {"--machine", pc.dir().string(), "--keys", "N<Enter>", "1", word});
        EXPECT_EQ(r.err.rfind(std::string("coprotest: warning: ") + option +
                                  " stands in the command tail and goes to the program as a word of it, not as a host "
                                  "option (host options come first)\n",
                              0),
                  0u)
            << r.err;
    }
    // The name is relative to the working directory. Had coprotest taken the word as its own
    // option, the trace file would be here.
    EXPECT_FALSE(fs::exists("t.jsonl"));
    // A lone "--" starts the tail on purpose: no warning.
    auto r = run_process(coprotest, {"--machine", pc.dir().string(), "--keys", "N<Enter>", "--", "-h"});
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    r = run_process(coprotest, {"--machine", pc.dir().string(), "--keys", "N<Enter>", "--", "--keys"});
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

    r = run_process(coprotest, {"--help"});
    // Counts stay below 16384, so adding it never alters them: 16389 is 16384 + 5, five passes
    // with a stop at the first failure.
    EXPECT_NE(r.out.find("tail: its digits form the run number, the number of passes (0-16383), plus\n"
                         "16384 to stop at the first failure."),
              std::string::npos)
        << r.out;
}

}  // namespace
