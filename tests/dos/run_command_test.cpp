// pcmachine run with the DOSBox engine: its command line, what it leaves
// in the folder, how a run ends.
#include <gtest/gtest.h>

#include "tests/dos/runs.h"
#include "tests/support/process.h"

namespace {

using dostest::create_folder;
using dostest::row_text;
using dostest::run_on_dosbox;
using testsupport::TempDir;

std::string pcmachine() { return testsupport::built_file("tools/pcmachine/pcmachine"); }

// Every file of the folder with its bytes.
std::map<std::string, std::string> contents(const TempDir& dir) {
    // The map sorts by file name, so two calls compare equal whatever order the directory listing
    // comes in, and the folder's own path plays no part. Subfolders are not descended into.
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out[e.path().filename().string()] = testsupport::read_file(e.path());
    return out;
}

// Each case is run on the same folder, and the snapshot taken before the loop is compared once
// after it, so a case that changed a file is caught there, though not named.
TEST(PcmachineRun, UsageErrorsAreOneLineAndTouchNothing) {
    TempDir dir;
    create_folder(dir, {});
    const auto before = contents(dir);
    // Each pair holds an argument list and a piece of the message it must give. Apart from the one
    // thing a case gets wrong, its arguments are of the kind the runs below use, so the message
    // can be tied to that one mistake.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"run", dir.str(), "diskprep", "--keys", "0"}, "run needs --engine dosbox"},
        {{"run", dir.str(), "--engine", "bochs86", "diskprep", "--keys", "0"}, "unknown engine 'bochs86'"},
        {{"run", dir.str(), "--engine", "dosbox", "format", "--keys", "0"}, "unknown program 'format'"},
        {{"run", dir.str(), "--engine", "dosbox", "--keys", "0"}, "run needs a program"},
        {{"run", dir.str(), "--engine", "dosbox", "diskprep", "--keys", "0", "--", "x"}, "diskprep takes no command tail"},
        {{"run", dir.str(), "--engine", "dosbox", "coprotest", "--keys", "", "--", "3|del"},
         "the command tail holds a character that DOS's command line would not pass on"},
        {{"run", dir.str(), "--engine", "dosbox", "diskprep", "--keys", "<printer offline>0"},
         "<printer> in the keys: the dosbox engine has no printer state to set"},
        {{"run", dir.str(), "--engine", "dosbox", "diskprep", "--keys", "<Nope>"}, "unknown key name"},
        {{"run", dir.str(), "--engine", "dosbox", "diskprep", "--clock", "yesterday"}, "--clock wants"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = testsupport::run_process(pcmachine(), args);
        EXPECT_EQ(r.status, 64) << message;
        ASSERT_EQ(r.err_lines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // Here machine.lock is not left out of the comparison, as it is in the tests below: a refused
    // command may not add or alter even that file.
    EXPECT_EQ(contents(dir), before);
}

TEST(PcmachineRun, WorksOnCopiesAndLeavesTheFolderAsItWas) {
    TempDir dir;
    create_folder(dir, {"--drive", "c=100x4x17", "--drive", "d=100x4x17"});
    const auto before = contents(dir);
    // Setup writes the CMOS and sets the clock before it restarts.
    const auto d = run_on_dosbox("setup", dir, "<Esc>y");
    EXPECT_EQ(d.status, 0) << d.err;
    // The lock file is dropped from both maps, since a run may leave one behind. Erasing a key
    // that is not there does nothing, so this holds whether the file was in the folder before,
    // after or not at all.
    auto after = contents(dir);
    after.erase("machine.lock");
    auto expected = before;
    expected.erase("machine.lock");
    EXPECT_EQ(after, expected);
}

TEST(PcmachineRun, WriteRecordsTheEmulatorInTheTrackStoresAndShowSaysSo) {
    TempDir dir;
    create_folder(dir, {"--drive", "c=100x4x17", "--drive", "d=100x4x17"});
    // The key 0 leaves the menu at once, so no track is formatted in this run: the mark must come
    // from --write itself, not from what the program did to the disk.
    const auto d = run_on_dosbox("diskprep", dir, "0<Enter>", {}, {"--write"});
    EXPECT_EQ(d.status, 0) << d.err;
    const auto show = testsupport::run_process(pcmachine(), {"show", dir.str()});
    EXPECT_EQ(show.status, 0) << show.err;
    // Counts how often the whole line, up to its newline, stands in the output. Stepping `at` on
    // by one after a match keeps the search from finding the same place again. Two drives make two
    // track stores, hence two marks.
    size_t marks = 0;
    for (size_t at = 0; (at = show.out.find("  image written by an emulator (dosbox): it may hold formats these "
                                            "tracks do not show\n", at)) != std::string::npos; ++at)
        ++marks;
    EXPECT_EQ(marks, 2u) << show.out;
    // The folder still loads for the virtual AT.
    const auto v = dostest::run_on_vat("diskprep", dir, "0<Enter>");
    EXPECT_EQ(v.status, 0) << v.err;
}

// The drive is chosen for its size: 20 x 4 x 17 is 1,360 sectors of 512 bytes, or 680 KB, which is
// under the limit. The 100x4x17 drives of the other tests come to 3,400 KB and pass it. The
// refusal has to come before anything in the folder is changed.
TEST(PcmachineRun, WriteRefusesAnImageDosboxWouldTakeForADiskette) {
    TempDir dir;
    create_folder(dir, {"--drive", "c=20x4x17"});
    const auto before = contents(dir);
    const auto d = run_on_dosbox("diskprep", dir, "0<Enter>", {}, {"--write"});
    EXPECT_EQ(d.status, 69);
    EXPECT_NE(d.err.find("is smaller than 2,880 KB, which DOSBox takes for a diskette"), std::string::npos) << d.err;
    auto after = contents(dir);  // the track store is not marked
    after.erase("machine.lock");
    auto expected = before;
    expected.erase("machine.lock");
    EXPECT_EQ(after, expected);
    // Without --write the copy is lengthened, and the run goes on.
    const auto c = run_on_dosbox("diskprep", dir, "0<Enter>");
    EXPECT_EQ(c.status, 0) << c.err;
}

// The 1 is typed without Enter, so the program echoes it and goes on waiting. The prompt with the
// 1 is 20 characters long, which puts the cursor at column 20, counted from 0. The script has no
// <snap>, so the one shot is that of the end.
TEST(PcmachineRun, KeysThatRunOutEndWith124AndTheFinalScreen) {
    TempDir dir;
    create_folder(dir, {"--drive", "c=100x4x17"});
    const auto d = run_on_dosbox("diskprep", dir, "1");
    EXPECT_EQ(d.status, 124);
    EXPECT_EQ(d.err, "pcmachine: no keys left while the program waited for one\n");
    ASSERT_EQ(d.shots.size(), 1u);
    EXPECT_EQ(d.shots[0].when, "end");
    EXPECT_EQ(d.shots[0].rows[9], row_text("Enter your choice: 1"));
    EXPECT_EQ(d.shots[0].row, 9);
    EXPECT_EQ(d.shots[0].col, 20);
}

// The newline after the 1 counts as Enter: the menu choice is taken, and the keys run out at the
// interleave question. With no --screen the final screen goes to standard output as 25 lines,
// whose trailing blanks are cut, so the rows are compared without row_text.
TEST(PcmachineRun, StandardInputGivesTheKeysAndTheFinalScreenGoesOut) {
    TempDir dir;
    create_folder(dir, {"--drive", "c=100x4x17"});
    const auto r = testsupport::run_process(pcmachine(), {"run", dir.str(), "--engine", "dosbox", "diskprep"}, "1\n");
    EXPECT_EQ(r.status, 124) << r.err;
    const auto lines = testsupport::lines(r.out);
    ASSERT_EQ(lines.size(), 25u) << r.out;
    EXPECT_EQ(lines[0], "CHANGE INTERLEAVE");
    EXPECT_EQ(lines[2], "Enter new interleave number (1 - 16):");
}

// With a terminal on standard input and no --keys the run is meant for a person. Option -e makes
// script return the command's own exit status, so the 69 is pcmachine's. The terminal joins both
// output streams, which is why the message is looked for in `out`. The quotes keep a folder path
// with blanks one word in the shell.
TEST(PcmachineRun, InATerminalWithoutADisplayItSaysWhyDosboxCannotOpen) {
    TempDir dir;
    create_folder(dir, {});
    // script(1) gives the run a terminal on standard input.
    const auto r = testsupport::run_process(
        "/usr/bin/script", {"-qec", pcmachine() + " run '" + dir.str() + "' --engine dosbox diskprep", "/dev/null"}, "",
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(r.status, 69);
    EXPECT_NE(r.out.find("pcmachine: DOSBox needs a display for a person to use it, and neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set; give --keys or --keys-file to run it headless"),
              std::string::npos)
        << r.out;
}

// The file is named inside a folder just created, so it is sure to be absent. The command line
// itself is well formed, hence a status other than the 64 of the usage errors.
TEST(PcmachineRun, AKeysFileThatCannotBeReadEndsWith66) {
    TempDir dir;
    create_folder(dir, {});
    const auto r = testsupport::run_process(
        pcmachine(), {"run", dir.str(), "--engine", "dosbox", "diskprep", "--keys-file", dir.str() + "/none.keys"});
    EXPECT_EQ(r.status, 66);
    EXPECT_NE(r.err.find("none.keys: cannot read the keys"), std::string::npos) << r.err;
}

// Runs of stand-in test copies (tests/dos/forged/) that go wrong.
testsupport::ProcessResult forged_run(const TempDir& dir, const std::string& program) {
    // The variable makes pcmachine take its DOS programs from the forged directory. The command is
    // otherwise an ordinary one, so the program name alone selects which failure is played.
    return testsupport::run_process(pcmachine(), {"run", dir.str(), "--engine", "dosbox", program, "--keys", ""}, "",
                                    {{"PCMAINT_DOS_DIR", PCMAINT_FORGED_DOS_DIR}});
}

// The message is compared whole, so nothing else may be printed on standard error.
TEST(PcmachineRun, MoreStackThanTheBuildMeasuredEndsWith70) {
    TempDir dir;
    create_folder(dir, {});
    const auto r = forged_run(dir, "diskprep");
    EXPECT_EQ(r.status, 70);
    EXPECT_EQ(r.err, "pcmachine: the program used 65535 bytes of stack, more than the 1 its build measured\n");
}

TEST(PcmachineRun, AnEngineThatEndsBeforeTheProgramEndsWith70) {
    TempDir dir;
    create_folder(dir, {});
    const auto r = forged_run(dir, "setup");
    EXPECT_EQ(r.status, 70);
    // Only the first line is fixed here, and others may follow it. If there is no line, at()
    // throws and the test fails instead of reading past the end.
    EXPECT_EQ(r.err_lines().at(0), "pcmachine: dosbox ended before the program did") << r.err;
}

// The run's scratch folder on a file system with little room, from too
// little for the copies to just enough for the program's screens: the run
// either ends as it should or says there is no room (69), never a wrong
// ending (keys that ran out, the engine ending before the program) or a
// run that waits for nothing. A mount of its own in a mount namespace of
// the test's; without one the test is skipped.
TEST(PcmachineRun, AScratchFolderWithoutRoomIsSaidSo) {
    TempDir dir, scratch;
    if (std::system(("unshare -rm --propagation private mount -t tmpfs -o size=4m tmpfs '" + scratch.str() +
                     "' 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "no mount namespace for a small file system";
    create_folder(dir, {"--drive", "c=20x2x17"});
    const auto before = contents(dir);
    // Filled to the room given: the copy of the zero-filled drive keeps its
    // holes, so the program and the run's small files take what there is.
    const std::string script =
        "unshare -rm --propagation private sh -c '"
        "mount -t tmpfs -o size=4m tmpfs \"$1\" || exit 99; "
        "free=$(df -k \"$1\" | tail -1 | awk \"{print \\$4}\"); "
        "dd if=/dev/zero of=\"$1/filler\" bs=1k count=$((free - $3)) 2>/dev/null; "
        "TMPDIR=\"$1\" timeout 120 \"$2\" run \"$4\" --engine dosbox coprotest --keys \"<snap>\" -- 2' sh \"$@\"";
    for (int room = 0; room <= 64; room += 4) {
        SCOPED_TRACE("room " + std::to_string(room) + " KB");
        const auto r = testsupport::run_process("/bin/sh", {"-c", script, "sh", scratch.str(), pcmachine(),
                                                            std::to_string(room), dir.str()});
        ASSERT_NE(r.status, 99) << r.err;
        if (r.status == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, 69) << r.err;
            EXPECT_NE(r.err.find("no room"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(contents(dir), before);
}

}  // namespace
