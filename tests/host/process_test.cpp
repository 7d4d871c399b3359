// The programs as processes: options, folder errors, lock, modes, files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <sstream>

#include "folder/folder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_process;

// Every file below `dir` with a digest of its content.
std::map<std::string, size_t> contents(const fs::path& dir) {
    // Keys are paths relative to dir, so two maps compare equal when the same files hold the same
    // content. std::hash need only be stable within one execution, which is enough because both
    // maps are taken in the same test.
    std::map<std::string, size_t> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).string()] = std::hash<std::string>{}(read_file(e.path()));
    return files;
}

// GoogleTest builds a new fixture for each test, so each one starts from its own temporary machine
// folder and may damage it freely.
class Process : public testing::Test {
protected:
    testsupport::TempMachine pc;
    const std::string diskprep = testsupport::built_program("diskprep");
    std::string dir() const { return pc.dir().string(); }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before a program is started.
    void write_toml(const std::string& text) { std::ofstream(pc.dir() / "machine.toml") << text; }
};

// Checks the form of a refusal: one line on standard error, beginning with the program's name, and
// nothing on standard output. An empty `says` is found in any text, so callers passing "" check
// the form alone.
void expect_one_line(const testsupport::ProcessResult& r, const std::string& says) {
    // A failed ASSERT leaves only this helper, and the calling test carries on. It also guards
    // err_lines()[0] below.
    ASSERT_EQ(r.err_lines().size(), 1u) << r.err;
    EXPECT_EQ(r.err_lines()[0].rfind("diskprep: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(Process, UnknownOptionIsAUsageError) {
    auto r = run_process(diskprep, {"--machine", dir(), "--colour", "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 64);
    expect_one_line(r, "unknown option --colour");
}

TEST_F(Process, ExtraWordIsAUsageErrorForAProgramWithoutTail) {
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>", "now"});
    EXPECT_EQ(r.status, 64);
    expect_one_line(r, "unexpected argument 'now'");
}

TEST_F(Process, BadKeyNameIsAUsageErrorAndTouchesNothing) {
    const auto before = contents(pc.dir());
    // The 1 before the faulty name is valid. The unchanged folder shows that the script is parsed
    // to its end before the machine is touched, not key by key during the run.
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "1<Entr>"});
    EXPECT_EQ(r.status, 64);
    expect_one_line(r, "<Entr>");
    EXPECT_EQ(contents(pc.dir()), before);

    // Nor is a default folder made for a run that cannot start.
    const fs::path home = pc.dir() / "home";
    // No --machine is given here, so the folder would be the default one below XDG_DATA_HOME. Its
    // absence afterwards shows that the keys are checked before that folder is made.
    r = run_process(diskprep, {"--keys", "<Entr>"}, "", {{"PCMAINT_MACHINE", std::nullopt}, {"XDG_DATA_HOME", home.string()}});
    EXPECT_EQ(r.status, 64);
    EXPECT_FALSE(fs::exists(home));
}

TEST_F(Process, BrokenMachineTomlIsRefusedNamingTheFile) {
    // An array that is never closed is a TOML syntax error, so the refusal comes from reading the
    // file, before any setting in it counts.
    write_toml("model = [\n");
    const auto before = contents(pc.dir());
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 78);
    expect_one_line(r, "machine.toml");
    EXPECT_EQ(contents(pc.dir()), before);
}

TEST_F(Process, PathLeavingTheFolderIsRefused) {
    std::string toml = read_file(pc.dir() / "machine.toml");
    const std::string from = "image = \"disk-c.img\"";
    // Stops the test if the machine file no longer has this line. The replace below would
    // otherwise be called with npos and throw.
    ASSERT_NE(toml.find(from), std::string::npos);
    toml.replace(toml.find(from), from.size(), "image = \"../outside.img\"");
    write_toml(toml);
    const auto before = contents(pc.dir());
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 78);
    expect_one_line(r, "");
    // This is where ../outside.img leads. It needs a check of its own because contents() looks
    // only inside the machine folder.
    EXPECT_FALSE(fs::exists(pc.dir().parent_path() / "outside.img"));
    EXPECT_EQ(contents(pc.dir()), before);
}

TEST_F(Process, MissingStateFileIsRefusedAndNoLockFileIsLeft) {
    fs::remove(pc.dir() / "cmos.bin");
    const auto before = contents(pc.dir());
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 78);
    expect_one_line(r, "cmos.bin: missing");
    // Named with its folder: the line says where to look.
    EXPECT_EQ(r.err, "diskprep: " + (pc.dir() / "cmos.bin").string() + ": missing (pcmachine create " + dir() +
                         " makes the missing state files)\n");
    // The map was taken after cmos.bin was removed, so equality means that the run neither made
    // the file again nor left a lock file or anything else new.
    EXPECT_EQ(contents(pc.dir()), before);
}

// A folder named with --machine has to exist already. The default folder is treated differently
// and is made on first use, as DefaultFolderIsMadeOnFirstUseWithANote shows.
TEST_F(Process, MissingFolderNamedByMachineIsRefusedNotMade) {
    const fs::path missing = pc.dir() / "nowhere";
    auto r = run_process(diskprep, {"--machine", missing.string(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.err, "diskprep: " + missing.string() + ": missing (pcmachine create " + missing.string() +
                         " makes a machine there)\n");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Process, AFileNamedByMachineIsNoFolder) {
    const fs::path file = pc.dir() / "plain";
    std::ofstream(file) << "x";
    auto r = run_process(diskprep, {"--machine", file.string(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.err, "diskprep: " + file.string() + ": is not a folder\n");
    EXPECT_EQ(read_file(file), "x");
}

TEST_F(Process, SecondProgramOnALockedFolderIsRefused) {
    {
        // The test process itself holds the lock, and the program started below is the second
        // user. The lock is released at the end of this block, and the same command then succeeds,
        // which shows that the lock alone caused the refusal.
        folder::FolderLock held(pc.dir());
        auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>"});
        EXPECT_EQ(r.status, 78);
        expect_one_line(r, "");
    }
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Process, HelpAndVersionGoToStandardOutput) {
    auto r = run_process(diskprep, {"--help"});
    EXPECT_EQ(r.status, 0);
    // Passing 0 as the start position makes rfind look only at the beginning of the text, so a
    // result of 0 means "starts with".
    EXPECT_EQ(r.out.rfind("diskprep - prepare the fixed disks of a virtual AT at the lowest level\n\n"
                          "usage: diskprep [host options]\n", 0), 0u) << r.out;
    EXPECT_EQ(run_process(diskprep, {"-h"}).out, r.out);
    EXPECT_NE(r.out.find("~/.local/share/pcmaint/machine"), std::string::npos) << r.out;
    // Each string is a status followed by the first words of its explanation, so a bare number
    // elsewhere in the help does not satisfy the search.
    for (const char* status : {"124 when", "64 a wrong", "66 an unreadable", "70 the machine", "73 a --screen", "78 a machine"})
        EXPECT_NE(r.out.find(status), std::string::npos) << status;
    EXPECT_EQ(r.err, "");
    r = run_process(diskprep, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("diskprep (pcmaint) ", 0), 0u) << r.out;
}

// Each help says first what the program does; -h is --help.
TEST_F(Process, EachHelpBeginsWithWhatTheProgramDoes) {
    const std::pair<std::string, std::string> firsts[] = {
        {"diskprep", "diskprep - prepare the fixed disks of a virtual AT at the lowest level"},
        {"setup", "setup - show and change the CMOS configuration and clock of a virtual AT"},
        {"coprotest", "coprotest - test the 80287 coprocessor of a virtual AT"},
    };
    for (const auto& [program, first] : firsts) {
        auto help = run_process(testsupport::built_program(program), {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.substr(0, help.out.find('\n')), first);
        EXPECT_EQ(run_process(testsupport::built_program(program), {"-h"}).out, help.out) << program;
    }
    // In the tail, -h is a word of the tail.
    auto r = run_process(testsupport::built_program("coprotest"), {"--machine", dir(), "--keys", "", "--", "-h"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Process, KeysRunningOutEndWith124) {
    // An empty script is valid notation, so this is no usage error. The run starts and ends with
    // 124 when the program first waits for a key.
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", ""});
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err, "diskprep: no keys left while the program waited for one\n");
}

TEST_F(Process, ScreenFileHoldsTheSnapsThenTheFinalScreen) {
    const fs::path screen = pc.dir() / "screen.jsonl";
    // Snaps are taken in their place among the keys: the first before 5 is given, the second after
    // 5<Enter>. With the screen at the end that makes three lines.
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "<snap>5<Enter><snap>0<Enter>", "--screen", screen.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(read_file(screen));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].rfind("{\"when\":\"snap\",\"rows\":[\"", 0), 0u);
    EXPECT_EQ(got[1].rfind("{\"when\":\"snap\",\"rows\":[\"", 0), 0u);
    EXPECT_EQ(got[2].rfind("{\"when\":\"end\",\"rows\":[\"", 0), 0u);
    EXPECT_NE(got[0].find("FIXED DISK FORMAT MENU"), std::string::npos);
}

TEST_F(Process, TraceFileHoldsOnlyTheChosenDevices) {
    const fs::path trace = pc.dir() / "trace.jsonl";
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>", "--trace", trace.string(), "--trace-devices",
                                    "video,disk"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(read_file(trace));
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n)
        EXPECT_TRUE(line.rfind("{\"dev\":\"video\"", 0) == 0 || line.rfind("{\"dev\":\"disk\"", 0) == 0) << line;
    // Without this, an empty trace would pass, because the loop above would have no line to object
    // to.
    EXPECT_GT(n, 0);
}

// The trace file is written in large pieces; whatever way the program
// ends, it holds the line of the last call, whole.
TEST_F(Process, TraceFileIsCompleteHoweverTheProgramEnds) {
    struct Case {
        std::string program, keys;
        int status;
        std::string last_line;
    };
    // The four ends are leaving through the menu, Ctrl-C with status 130, keys running out with
    // 124, and setup's restart, which counts as success with 0. The last line differs in each, so
    // trace output still held in memory when the program ends would show up here.
    const Case cases[] = {
        {"diskprep", "0<Enter>", 0, "{\"dev\":\"dos\",\"ah\":76,\"al\":0}"},
        {"diskprep", "<Ctrl-C>", 130, "{\"dev\":\"dos\",\"ah\":10,\"capacity\":3}"},
        {"diskprep", "2<Enter>", 124, "{\"dev\":\"dos\",\"ah\":10,\"capacity\":2}"},
        {"setup", "<Esc>Y", 0, "{\"dev\":\"system\",\"event\":\"restart\"}"},
    };
    const fs::path trace = pc.dir() / "trace.jsonl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.keys);
        auto r = run_process(testsupport::built_program(c.program),
                             {"--machine", dir(), "--keys", c.keys, "--trace", trace.string()});
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::vector<std::string> got = testsupport::lines(read_file(trace));
        // Also makes sure that there is a line for back() to return.
        ASSERT_GT(got.size(), 100u);
        EXPECT_EQ(got.back(), c.last_line);
        // The final newline is checked on the raw file because the list of split lines does not
        // show whether the last one was ended.
        EXPECT_EQ(read_file(trace).back(), '\n');
        // A line cut or joined in the wrong place between two written pieces would lose its
        // opening or its closing brace.
        for (const std::string& line : got) EXPECT_TRUE(line.starts_with("{\"dev\":\"") && line.ends_with("}")) << line;
    }
}

TEST_F(Process, OutputFileThatCannotBeWrittenIsRefused) {
    const auto before = contents(pc.dir());
    // The folders no/such do not exist, so the file cannot be opened. The path lies inside the
    // machine folder, so the comparison at the end also shows that those folders were not created.
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>", "--trace", (pc.dir() / "no/such/trace").string()});
    EXPECT_EQ(r.status, 73);
    expect_one_line(r, "cannot write the trace");
    r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>", "--screen", (pc.dir() / "no/such/screen").string()});
    EXPECT_EQ(r.status, 73);
    expect_one_line(r, "cannot write the screens");
    EXPECT_EQ(contents(pc.dir()), before) << "the machine never started";
}

// /dev/full takes the open and refuses every byte, as a full disk does.
TEST_F(Process, OutputFileThatLosesLinesIsNoSuccess) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The same keys end with 0 when output can be written. Here the lost trace turns that success
    // into 73, so a caller cannot take the incomplete file for a good one.
    auto r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>", "--trace", "/dev/full"});
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.err, "diskprep: /dev/full: the trace could not be written whole\n");
    r = run_process(diskprep, {"--machine", dir(), "--keys", "0<Enter>", "--screen", "/dev/full"});
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.err, "diskprep: /dev/full: the screens could not be written whole\n");
}

TEST_F(Process, MissingKeysFileIsRefused) {
    auto r = run_process(diskprep, {"--machine", dir(), "--keys-file", (pc.dir() / "no-keys").string()});
    // An unreadable key file has its own status, 66, apart from the 64 given for keys that are
    // readable but badly written.
    EXPECT_EQ(r.status, 66);
    expect_one_line(r, "cannot read the keys");
}

TEST_F(Process, KeysFileMaySpanLines) {
    // Line breaks in the notation are skipped, so this is the same script as 5<Enter>0<Enter>. The
    // Enter keys come from the names, not from the ends of the lines.
    std::ofstream(pc.dir() / "keys.txt") << "5<Enter>\n0<Enter>\n";
    auto r = run_process(diskprep, {"--machine", dir(), "--keys-file", (pc.dir() / "keys.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Process, StandardInputGivesKeysAndTakesTheFinalScreen) {
    // On standard input the bytes are raw keystrokes, so here each newline itself is the Enter
    // key. With neither --keys nor --screen given, the last screen goes to standard output.
    auto r = run_process(diskprep, {"--machine", dir()}, "5\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // One line for each screen row, blank rows included; trailing blanks are cut, so a line may be
    // empty.
    ASSERT_EQ(got.size(), 25u) << r.out;
    for (const std::string& line : got) EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    EXPECT_NE(r.out.find("FIXED DISK FORMAT MENU"), std::string::npos);
}

TEST_F(Process, DefaultFolderIsMadeOnFirstUseWithANote) {
    const fs::path data = pc.dir() / "data";
    const std::map<std::string, std::optional<std::string>> env = {{"PCMAINT_MACHINE", std::nullopt},
                                                                   {"XDG_DATA_HOME", data.string()}};
    auto r = run_process(diskprep, {"--keys", "0<Enter>"}, "", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "diskprep: made the default machine in " + (data / "pcmaint" / "machine").string() + "\n");
    EXPECT_TRUE(fs::exists(data / "pcmaint" / "machine" / "machine.toml"));
    // The first run left a complete machine behind, so this one uses it and has nothing to report.
    r = run_process(diskprep, {"--keys", "0<Enter>"}, "", env);  // no note the second time
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(Process, DefaultFolderIsMadeUnderItsLock) {
    // Another program making the default machine holds the empty folder:
    // this one is refused as on any folder in use, and makes nothing.
    const fs::path folder = pc.dir() / "data" / "pcmaint" / "machine";
    fs::create_directories(folder);
    // The test holds the lock on a folder that has no machine.toml yet, the state in which another
    // program would be about to fill it.
    folder::FolderLock held(folder);
    auto r = run_process(diskprep, {"--keys", "0<Enter>"}, "",
                         {{"PCMAINT_MACHINE", folder.string()}, {"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(r.status, 78);
    expect_one_line(r, folder.string() + ": in use by another program");
    EXPECT_FALSE(fs::exists(folder / "machine.toml"));
}

TEST_F(Process, DefaultFolderWithoutHomeOrXdgIsTheAccountsOwn) {
    // A relative XDG_DATA_HOME is passed over; HOME is what it says.
    const fs::path home = pc.dir() / "home";
    // The home folder does not exist beforehand either, so the run has to create the whole path
    // down to the machine folder.
    auto r = run_process(diskprep, {"--keys", "0<Enter>"}, "",
                         {{"PCMAINT_MACHINE", std::nullopt}, {"XDG_DATA_HOME", "relative"}, {"HOME", home.string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(home / ".local/share/pcmaint/machine/machine.toml"));
}

TEST(ProcessTail, CoprotestTakesUsageErrorsToo) {
    // Neither run names a machine folder. Both end with 64 because options and keys are checked
    // before a folder is needed.
    auto r = run_process(testsupport::built_program("coprotest"), {"--bogus"});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "coprotest: unknown option --bogus (see --help)\n");
    r = run_process(testsupport::built_program("setup"), {"--keys", "<x1>"});
    EXPECT_EQ(r.status, 64);
    ASSERT_EQ(r.err_lines().size(), 1u);
    EXPECT_EQ(r.err_lines()[0].rfind("setup: ", 0), 0u);
}

}  // namespace
