// pcmachine as its users run it: create, show, cmos; output lines and
// exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "folder/folder.h"
#include "machine/disk_files.h"
#include "machine/fpu.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

using Result = ProcessResult;

// Each call is a process of its own, so what one command leaves for the next can only be in the
// folder. The environment is not set here; tests that need PCMAINT_DOS_DIR call run_process
// themselves.
Result pcmachine(const std::vector<std::string>& args) { return run_process(built_file("tools/pcmachine/pcmachine"), args); }

// The tail of the usage errors that send the user to the help. Expected lines add it where a
// command, an option, an option's value or the folder is wrong or absent, and leave it out where
// the message already says what is wanted.
const std::string hint = " (pcmachine --help lists the commands and their options)";

TEST(PcmachineCreate, MakesTheDefaultMachineAndReportsEachFile) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    Result r = pcmachine({"create", dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "made machine.toml\nmade cmos.bin\nmade printer.txt\nmade disk-c.img\nmade disk-c.img.tracks\n");
    EXPECT_EQ(r.err, "");

    Result s = pcmachine({"show", dir});
    EXPECT_EQ(s.status, 0) << s.err;
    std::vector<std::string> got = lines(s.out);
    // The size must be right before lines are taken by number. For one drive with one defect it is
    // 19 lines on the machine and its CMOS, then 4 on the drive.
    ASSERT_EQ(got.size(), 23u) << s.out;
    // The time changes from run to run, so only what surrounds it is checked: 9 characters of
    // label, 19 of time, and the offset from position 28. The registers' line has a label of 19
    // and so is 19 + 19 = 38 long. Both are then overwritten with fixed text, so the whole list
    // can be compared below.
    EXPECT_EQ(got[17].substr(0, 9), "  clock: ");
    EXPECT_EQ(got[17].substr(28), " (the host's time +0 s)");
    EXPECT_EQ(got[18].substr(0, 19), "  clock registers: ");
    EXPECT_EQ(got[18].size(), 38u);
    got[17] = "  clock: (now)";
    got[18] = "  clock registers: (when made)";
    // The default coprocessor depends on the computer the test runs on, so the expected word comes
    // from the same question put to the machine library.
    const std::string fpu = machine::host_has_x87() ? "host" : "emulated";
    // The lines follow from the registers. Equipment 23h is 00100011b: bits 0 and 1 set, bits 5-4
    // = 10b for the colour card, bits 7-6 = 00b for one diskette drive. The track count is 615
    // cylinders x 4 heads = 2460.
    const std::vector<std::string> want = {
        "Machine " + dir + " (machine.toml):",
        "  model FCh (AT controller), ROM byte 32h, 8 MHz, video color",
        "  coprocessor: " + fpu,
        "  printer: ready, to printer.txt",
        "CMOS (cmos.bin):",
        "  diskette A: 2HD",
        "  diskette B: none",
        "  fixed disk C: type 2 (615 x 4 x 17)",
        "  fixed disk D: none",
        "  equipment 14h = 23h:",
        "    diskettes (bit 0): installed",
        "    coprocessor (bit 1): installed",
        "    video (bits 5-4 = 10b): colour/graphics card, 80 columns",
        "    diskette drives (bits 7-6 = 00b): 1",
        "  base memory: 640 KB",
        "  extended memory: 384 KB (30h/31h: 384 KB)",
        "  checksum 2Eh/2Fh = 0166h: matches the sum of 10h-2Dh",
        "  clock: (now)",
        "  clock registers: (when made)",
        "Drive C: 615 x 4 x 17, image disk-c.img",
        "  CMOS type 2: matches the drive",
        "  tracks 2460, formatted 2460, with bad marks 1, interleave 3",
        "  defect: read, cylinder 100 head 2, whole track, status 10h, always",
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(PcmachineCreate, ASecondCreateMakesNothingAndChangesNothing) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    // Text in the printer file stands for work the owner would lose if a second create made the
    // file anew.
    write_file(tmp.path() / "printer.txt", "printed");
    auto before = listing(tmp.path());
    const std::string cmos = read_file(tmp.path() / "cmos.bin");
    // --unformatted is accepted here but has nothing to act on, since the track store is there
    // already.
    Result r = pcmachine({"create", tmp.str(), "--unformatted"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "nothing to make: every file of " + tmp.str() + " is there\n");
    EXPECT_EQ(listing(tmp.path()), before);
    // The listing holds names and sizes, so it would not show a change that keeps the length. The
    // CMOS, whose length is fixed, and the printer file are therefore compared by content as well.
    EXPECT_EQ(read_file(tmp.path() / "cmos.bin"), cmos);
    EXPECT_EQ(read_file(tmp.path() / "printer.txt"), "printed");
}

TEST(PcmachineCreate, MachineOptionsWriteTheTomlForANewFolder) {
    TempDir tmp;
    Result r = pcmachine({"create", tmp.str(), "--model", "FE", "--video", "mono", "--fpu", "none", "--drive",
                          "c=306x4x17", "--drive", "d=100x2x26", "--defect", "d:5/1/3:read:0Ah:2", "--defect",
                          "c:10/0:format", "--mark-bad", "d:7/1", "--mark-bad", "3/2", "--interleave", "2",
                          "--printer", "fails-after:100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "made machine.toml\nmade cmos.bin\nmade printer.txt\nmade disk-c.img\nmade disk-c.img.tracks\n"
              "made disk-d.img\nmade disk-d.img.tracks\n");

    // The folder is loaded through the library the programs are built on, which checks the values
    // themselves and not only the way show prints them.
    machine::MachineConfig c = folder::load_folder(tmp.path());
    EXPECT_EQ(c.model, 0xFE);
    EXPECT_EQ(c.video, machine::VideoKind::mono);
    EXPECT_EQ(c.fpu_kind, machine::FpuKind::none);
    EXPECT_EQ(machine::printer_state_name(c.printer_state), "fails-after:100");
    // Both drives must be there before they are looked into; going on without them would read
    // empty optionals and bring down the whole test program.
    ASSERT_TRUE(c.disks[0] && c.disks[1]);
    ASSERT_EQ(c.disks[0]->defects.size(), 1u);
    EXPECT_EQ(c.disks[0]->defects[0].op, machine::DefectOp::format);
    // The option was c:10/0:format with no status, so 10h is the value a defect gets when none is
    // named.
    EXPECT_EQ(c.disks[0]->defects[0].status, 0x10);
    ASSERT_EQ(c.disks[1]->defects.size(), 1u);
    const machine::DefectSpec& d = c.disks[1]->defects[0];
    // The fields of d:5/1/3:read:0Ah:2 in order: cylinder 5, head 1, sector 3, status 0Ah, and the
    // number of attempts that fail, 2. A defect without the last two fields shows as status 10h,
    // always.
    EXPECT_EQ(std::tie(d.cylinder, d.head, d.sector, d.status, d.times),
              std::make_tuple(uint16_t(5), uint8_t(1), uint8_t(3), uint8_t(0x0A), 2u));

    std::vector<std::string> got = lines(pcmachine({"show", tmp.str()}).out);
    ASSERT_EQ(got.size(), 27u);
    EXPECT_EQ(got[1], "  model FEh (XT controller), ROM byte 32h, 8 MHz, video mono");
    EXPECT_EQ(got[2], "  coprocessor: none");
    EXPECT_EQ(got[3], "  printer: fails-after:100, to printer.txt");
    EXPECT_EQ(got[7], "  fixed disk C: type 1 (306 x 4 x 17)");
    EXPECT_EQ(got[8], "  fixed disk D: type 47 (nibble Fh, 1Ah = 2Fh; user type)");
    // 31h is 00110001b: a diskette drive is there, bit 1 is clear for --fpu none, and bits 5-4 =
    // 11b for the monochrome card.
    EXPECT_EQ(got[9], "  equipment 14h = 31h:");
    EXPECT_EQ(got[11], "    coprocessor (bit 1): not installed");
    EXPECT_EQ(got[12], "    video (bits 5-4 = 11b): monochrome card, 80 columns");
    const std::vector<std::string> drives(got.begin() + 19, got.end());
    // --mark-bad 3/2 names no drive and goes to C, d:7/1 to D, so each drive shows one bad mark.
    // The single --interleave 2 holds for both drives.
    const std::vector<std::string> want = {
        "Drive C: 306 x 4 x 17, image disk-c.img",
        "  CMOS type 1: matches the drive",
        "  tracks 1224, formatted 1224, with bad marks 1, interleave 2",
        "  defect: format, cylinder 10 head 0, whole track, status 10h, always",
        "Drive D: 100 x 2 x 26, image disk-d.img",
        "  CMOS type 47: not a type of the standard table",
        "  tracks 200, formatted 200, with bad marks 1, interleave 2",
        "  defect: read, cylinder 5 head 1, sector 3, status 0Ah, the first 2 attempts of each run",
    };
    EXPECT_EQ(drives, want);
}

TEST(PcmachineCreate, AnOwnersTomlGetsItsStateFilesFormattedAsAsked) {
    TempDir tmp;
    write_file(tmp.path() / "machine.toml", "[disk.d]\nimage = \"d.img\"\ncylinders = 10\nheads = 2\nsectors = 17\n");
    Result r = pcmachine({"create", tmp.str(), "--unformatted", "--mark-bad", "d:9/1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // machine.toml is not in the report because the owner's own was there. --unformatted and
    // --mark-bad are still allowed with it, since they shape the track stores and not the
    // machine's description.
    EXPECT_EQ(r.out, "made cmos.bin\nmade printer.txt\nmade d.img\nmade d.img.tracks\n");
    std::vector<std::string> got = lines(pcmachine({"show", tmp.str()}).out);
    // 19 lines on the machine and its CMOS and 3 for the one drive, which has no defect line.
    // Drive D's lines start at 19 because there is no drive C to come before it.
    ASSERT_EQ(got.size(), 22u);
    EXPECT_EQ(got[7], "  fixed disk C: none");
    EXPECT_EQ(got[8], "  fixed disk D: type 47 (nibble Fh, 1Ah = 2Fh; user type)");
    EXPECT_EQ(got[19], "Drive D: 10 x 2 x 17, image d.img");
    EXPECT_EQ(got[20], "  CMOS type 47: not a type of the standard table");
    // The marked track carries IDs (flag 80h), the others none.
    EXPECT_EQ(got[21], "  tracks 20, formatted 1, with bad marks 1, interleave 1");
}

TEST(PcmachineShow, NamesTheHighestCylinderTheFolderHas08hReport) {
    TempDir tmp;
    write_file(tmp.path() / "machine.toml",
               "[disk.c]\ncylinders = 1024\nheads = 2\nsectors = 17\nhighest_cylinder = 1023\n");
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    std::vector<std::string> got = lines(pcmachine({"show", tmp.str()}).out);
    // One line more than for a drive without defects: the note on function 08h stands between the
    // CMOS type and the tracks. Without the toml's own value, 1024 cylinders would be reported as
    // 1022, two less than the count.
    ASSERT_EQ(got.size(), 23u);
    EXPECT_EQ(got[19], "Drive C: 1024 x 2 x 17, image disk-c.img");
    EXPECT_EQ(got[21], "  function 08h reports highest cylinder 1023 (machine.toml), not 1022");
    EXPECT_EQ(got[22], "  tracks 2048, formatted 2048, with bad marks 0, interleave 3");
}

TEST(PcmachineCreate, WrongOptionsAreUsageErrorsAndMakeNothing) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/new";
    // The words put after "create DIR", and the line expected after "pcmachine: ". A fault in a
    // single value opens with the option as typed; one found by setting options against each other
    // or the drives opens with "create:".
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--drive", "c=2000x1x1"}, "--drive c=2000x1x1: cylinders are 2-1024"},
        {{"--drive", "d=1x4x17"}, "--drive d=1x4x17: cylinders are 2-1024"},
        {{"--drive", "c=10x17x1"}, "--drive c=10x17x1: heads are 1-16"},
        {{"--drive", "c=10x1x64"}, "--drive c=10x1x64: sectors per track are 1-63"},
        {{"--drive", "e=10x1x1"}, "--drive e=10x1x1: a drive is c=CYLxHEADSxSECTORS or d=..."},
        {{"--defect", "c:700/1"}, "create: --defect 700/1 lies outside drive C (615 cylinders, 4 heads, 17 sectors)"},
        {{"--defect", "d:1/1"}, "create: --defect for drive D, which has no --drive"},
        {{"--defect", "c:1/1:write"}, "--defect c:1/1:write: the operation is read, format or recalibrate"},
        {{"--defect", "c:1/1:read:0"}, "--defect c:1/1:read:0: the status is a hex byte 01h-FFh"},
        {{"--mark-bad", "1/9"}, "create: --mark-bad 1/9 lies outside drive C (615 cylinders, 4 heads, 17 sectors)"},
        {{"--mark-bad", "d:1/0"}, "create: --mark-bad for drive D, which the machine has not"},
        {{"--interleave", "17"}, "create: --interleave 17 is too large for drive C (17 sectors per track)"},
        {{"--interleave", "2", "--unformatted"}, "create: --interleave and --unformatted exclude each other"},
        {{"--video", "vga"}, "--video vga: the video is color or mono"},
        {{"--model", "FCC"}, "--model FCC: a hex byte is wanted, as FCh"},
        {{"--printer", "jammed"}, "--printer jammed: the state is ready, offline, paper-out or fails-after:N"},
        {{"--frob"}, "create: unknown option '--frob'" + hint},
        {{"--model"}, "create: --model wants a value" + hint},
    };
    // All cases share one folder that is never made. A case that made it would therefore fail the
    // check here, and most likely the ones after it too.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"create", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 64) << c.err;
        EXPECT_EQ(r.err, "pcmachine: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir)) << c.err;
    }
    // This case stands outside the table because the loop always supplies a folder.
    Result none = pcmachine({"create"});
    EXPECT_EQ(none.status, 64);
    EXPECT_EQ(none.err, "pcmachine: create: the folder is missing" + hint + "\n");
}

TEST(PcmachineCreate, MachineOptionsAreRefusedWhereAMachineTomlIs) {
    TempDir tmp;
    // An empty machine.toml is a valid description, so the refusal below comes from the file being
    // there and not from what it holds.
    write_file(tmp.path() / "machine.toml", "");
    Result r = pcmachine({"create", tmp.str(), "--model", "FE"});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "pcmachine: create: " + tmp.str() +
                         " has a machine.toml already; machine options are for a new folder (change machine.toml "
                         "instead)\n");
    // Entries have the form name:size. One entry of size 0 shows that the owner's file was not
    // rewritten and that neither state files nor a lock file came beside it.
    EXPECT_EQ(listing(tmp.path()), std::set<std::string>{"machine.toml:0"});
}

TEST(PcmachineCmos, GetSetDumpAndFixChecksum) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str(), "--drive", "c=615x4x17"}).status, 0);
    // The three ways to write a register, 14h, 0x12 and plain 2f, are all read as hex. The last
    // gives 66h, the low byte of the checksum 0166h, as the high byte is kept first, in 2Eh.
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "get", "14h"}).out, "23h\n");
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "get", "0x12"}).out, "20h\n");
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "get", "2f"}).out, "66h\n");

    Result set = pcmachine({"cmos", tmp.str(), "set", "14h", "0x21"});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, "");
    // A set leaves the checksum alone on purpose, so that a folder with a wrong one can be made.
    // The note about it goes to standard error and the status stays 0.
    EXPECT_EQ(set.err, "pcmachine: the checksum in 2Eh/2Fh is as it was (pcmachine cmos DIR fix-checksum sets it)\n");
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "get", "14h"}).out, "21h\n");
    std::vector<std::string> show = lines(pcmachine({"show", tmp.str()}).out);
    // Going from 23h to 21h in 14h lowers the sum by 2, from 0166h to 0164h, while the stored
    // value stays at 0166h.
    EXPECT_EQ(show[16], "  checksum 2Eh/2Fh = 0166h: does not match the sum of 10h-2Dh (0164h)");
    EXPECT_EQ(show[11], "    coprocessor (bit 1): not installed");

    // Outside the checksummed registers no note is given.
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "set", "3F", "AB"}).err, "");

    Result fix = pcmachine({"cmos", tmp.str(), "fix-checksum"});
    EXPECT_EQ(fix.status, 0);
    EXPECT_EQ(fix.out, "checksum 2Eh/2Fh = 0164h\n");
    show = lines(pcmachine({"show", tmp.str()}).out);
    EXPECT_EQ(show[16], "  checksum 2Eh/2Fh = 0164h: matches the sum of 10h-2Dh");

    Result dump = pcmachine({"cmos", tmp.str(), "dump"});
    EXPECT_EQ(dump.status, 0);
    std::vector<std::string> rows = lines(dump.out);
    ASSERT_EQ(rows.size(), 4u);
    // The bytes behind show's lines, words low byte first: 80 02 is 0280h = 640 KB base memory and
    // 80 01 is 0180h = 384 KB extended. The bytes add up to 164h, which the next row ends with as
    // 01 64.
    EXPECT_EQ(rows[1], "10h: 20 00 20 00 21 80 02 80 01 00 00 00 00 00 00 00");
    EXPECT_EQ(rows[2], "20h: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 64");
    EXPECT_EQ(rows[3].substr(0, 14), "30h: 80 01 20 ");  // copies of 384 KB, then the century
    // The last register of the last row is 3Fh, set to ABh above; fix-checksum has not touched it.
    EXPECT_EQ(rows[3].substr(rows[3].size() - 2), "AB");
    EXPECT_EQ(read_file(tmp.path() / "cmos.bin").size(), 64u);
}

TEST(PcmachineCmos, WrongArgumentsAreUsageErrors) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    const std::string cmos = read_file(tmp.path() / "cmos.bin");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"get", "40h"}, "cmos: register 40h is not a hex number 00h-3Fh"},
        {{"get", "1g"}, "cmos: register 1g is not a hex number 00h-3Fh"},
        {{"set", "10h", "100h"}, "cmos: value 100h is not a hex byte 00h-FFh"},
        {{"set", "10h"}, "cmos set takes REG VALUE"},
        {{"get"}, "cmos get takes REG"},
        {{"dump", "x"}, "cmos dump takes nothing more"},
        {{"erase"}, "cmos: unknown operation 'erase'" + hint},
    };
    // The operation comes after the folder on the command line, so the loop puts "cmos" and the
    // folder before each case.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"cmos", tmp.str()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 64) << c.err;
        EXPECT_EQ(r.err, "pcmachine: " + c.err + "\n");
    }
    EXPECT_EQ(read_file(tmp.path() / "cmos.bin"), cmos);
}

TEST(Pcmachine, FoldersThatDoNotLoadAreRefusedWithOneLine) {
    TempDir tmp;
    // The folder itself is there, so the line names the machine.toml that is not in it. A folder
    // that does not exist is named by itself, without a file.
    Result missing = pcmachine({"show", tmp.str()});
    EXPECT_EQ(missing.status, 78);
    EXPECT_EQ(missing.err, "pcmachine: " + tmp.str() + "/machine.toml: missing (pcmachine create " + tmp.str() +
                               " makes a machine there)\n");
    EXPECT_EQ(missing.out, "");

    // The file is 14 bytes long, which is the size the listing below expects.
    write_file(tmp.path() / "machine.toml", "video = \"vga\"\n");
    for (auto args : std::vector<std::vector<std::string>>{
             {"show", tmp.str()}, {"cmos", tmp.str(), "get", "10"}, {"cmos", tmp.str(), "set", "10", "0"},
             {"create", tmp.str()}}) {
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 78) << args[0];
        EXPECT_EQ(r.err, "pcmachine: " + tmp.str() + "/machine.toml: 'video' is \"vga\", not one of color, mono\n");
        EXPECT_EQ(listing(tmp.path()), std::set<std::string>{"machine.toml:14"}) << args[0];  // no lock file left
    }

    // With a machine.toml that loads, the check moves on to the state files, and the short
    // cmos.bin is what gets reported.
    write_file(tmp.path() / "machine.toml", "");
    write_file(tmp.path() / "cmos.bin", std::string(10, '\0'));
    Result shortfile = pcmachine({"show", tmp.str()});
    EXPECT_EQ(shortfile.status, 78);
    EXPECT_EQ(shortfile.err, "pcmachine: " + tmp.str() + "/cmos.bin: short (10 bytes, 64 expected)\n");
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "set", "10", "1"}).status, 78);
    // The refused set has neither padded nor rewritten the short file.
    EXPECT_EQ(read_file(tmp.path() / "cmos.bin"), std::string(10, '\0'));
}

// The line names a drive's file with its folder, so it says where to look.
TEST(Pcmachine, AMissingDriveFileIsNamedWithItsFolder) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str(), "--drive", "c=10x2x17"}).status, 0);
    fs::remove(tmp.path() / "disk-c.img.tracks");
    Result r = pcmachine({"show", tmp.str()});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.err, "pcmachine: " + tmp.str() + "/disk-c.img.tracks: missing (pcmachine create " + tmp.str() +
                         " makes the missing state files)\n");
    EXPECT_EQ(r.out, "");
}

// A file in a subfolder keeps its subfolder in the line, and the folder in
// the line is the one the command line gave, wherever it stands in it.
TEST(Pcmachine, ARefusedFileIsNamedWhereItLies) {
    TempDir tmp;
    write_file(tmp.path() / "machine.toml",
               "[disk.c]\nimage = \"drives/c.img\"\ncylinders = 10\nheads = 2\nsectors = 17\n");
    // The test makes only machine.toml, so the subfolder drives, which the image path names, has
    // to come from create.
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    fs::remove(tmp.path() / "drives/c.img.tracks");
    const std::string line = "pcmachine: " + tmp.str() + "/drives/c.img.tracks: missing (pcmachine create " +
                             tmp.str() + " makes the missing state files)\n";
    // The folder stands last in one command and before an option in another; the line must quote
    // it the same way each time. The second word labels a failure, as it tells the two tracks
    // commands apart.
    for (auto args : std::vector<std::vector<std::string>>{
             {"show", tmp.str()}, {"tracks", "--drive", "c", tmp.str()}, {"tracks", tmp.str(), "--format", "json"}}) {
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 78) << args[1];
        EXPECT_EQ(r.err, line) << args[1];
    }
    const std::string none = (tmp.path() / "none").string();
    for (auto args : std::vector<std::vector<std::string>>{{"show", none}, {"tracks", "--drive", "c", none}}) {
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 78) << args[1];
        EXPECT_EQ(r.err, "pcmachine: " + none + ": missing (pcmachine create " + none + " makes a machine there)\n")
            << args[1];
    }
}

TEST(PcmachineShow, DecodesWhatEverTheRegistersHold) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    // What the values mean: 31h is code 3 for diskette A and 1 for B. F0h in 12h sends drive C's
    // type to 19h, where 05h is below 16 and so shows as 15. 4Ch is 01001100b: no diskette bit, no
    // coprocessor, yet 01b for two drives. 7Fh and 02h give 027Fh = 639 KB, and the two copies of
    // the extended memory differ.
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"10", "31"}, {"12", "F0"}, {"19", "05"}, {"14", "4C"}, {"15", "7F"}, {"16", "02"},
        {"17", "00"}, {"18", "00"}, {"30", "80"}, {"31", "01"}};
    // Each write is a process of its own and leaves the checksum stale. show decodes the registers
    // all the same, so no fix-checksum is needed in between.
    for (const auto& [reg, value] : writes) ASSERT_EQ(pcmachine({"cmos", tmp.str(), "set", reg, value}).status, 0);
    std::vector<std::string> got = lines(pcmachine({"show", tmp.str()}).out);
    ASSERT_EQ(got.size(), 23u);
    const std::vector<std::string> cmos(got.begin() + 5, got.begin() + 16);
    const std::vector<std::string> want = {
        "  diskette A: code 3, not a diskette type",
        "  diskette B: 2D",
        "  fixed disk C: type 15 (nibble Fh, 19h = 05h)",
        "  fixed disk D: none",
        "  equipment 14h = 4Ch:",
        "    diskettes (bit 0): not installed",
        "    coprocessor (bit 1): not installed",
        "    video (bits 5-4 = 00b): reserved or EGA card",
        "    diskette drives (bits 7-6 = 01b): 2",
        "  base memory: 639 KB",
        "  extended memory: 0 KB (30h/31h: 384 KB)",
    };
    EXPECT_EQ(cmos, want);
    EXPECT_EQ(got[20], "  CMOS type 15: not a type of the standard table");

    // 20h is 32, inside the range 16-47 that the extended register may hold, so it now counts as
    // the type itself. The low nibble of F3h gives drive D type 3 at the same time.
    ASSERT_EQ(pcmachine({"cmos", tmp.str(), "set", "19", "20"}).status, 0);
    ASSERT_EQ(pcmachine({"cmos", tmp.str(), "set", "12", "F3"}).status, 0);
    got = lines(pcmachine({"show", tmp.str()}).out);
    EXPECT_EQ(got[7], "  fixed disk C: type 32 (nibble Fh, 19h = 20h)");
    EXPECT_EQ(got[8], "  fixed disk D: type 3 (615 x 6 x 17)");
    EXPECT_EQ(got[20], "  CMOS type 32: not a type of the standard table");
    // Type 3 is in the standard table but has 6 heads and the drive has 4, so the line must say
    // they differ. With 00h the register names no drive at all, which gets a wording of its own.
    ASSERT_EQ(pcmachine({"cmos", tmp.str(), "set", "12", "30"}).status, 0);
    EXPECT_EQ(lines(pcmachine({"show", tmp.str()}).out)[20], "  CMOS type 3 (615 x 6 x 17): does not match the drive");
    ASSERT_EQ(pcmachine({"cmos", tmp.str(), "set", "12", "00"}).status, 0);
    EXPECT_EQ(lines(pcmachine({"show", tmp.str()}).out)[20],
              "  CMOS type: none, so the programs find no such drive");
}

TEST(PcmachineShow, TheClockIsTheHostsTimePlusTheFoldersOffset) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    // A negative offset must keep its sign in the line, where the default folder shows +0.
    write_file(tmp.path() / "clock-offset", "-3600\n");
    std::vector<std::string> got = lines(pcmachine({"show", tmp.str()}).out);
    ASSERT_GT(got.size(), 17u);
    EXPECT_EQ(got[17].substr(28), " (the host's time -3600 s)");
    // A bad offset stops show before it prints anything, so standard output stays empty and no
    // half report appears.
    write_file(tmp.path() / "clock-offset", "soon\n");
    Result r = pcmachine({"show", tmp.str()});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.out, "");
    // The same line the programs give for this folder.
    EXPECT_EQ(r.err, "pcmachine: " + tmp.str() + "/clock-offset: not a clock offset (a number of seconds)\n");
}

TEST(Pcmachine, AFolderInUseIsNotChanged) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    const std::string cmos = read_file(tmp.path() / "cmos.bin");
    // The test itself holds the lock, and each command is another process that finds it taken. The
    // object has to live to the end of the test, since its end would give the folder back.
    folder::FolderLock held(tmp.path());
    for (auto args : std::vector<std::vector<std::string>>{
             {"cmos", tmp.str(), "set", "10", "0"}, {"cmos", tmp.str(), "fix-checksum"}, {"create", tmp.str()}}) {
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 78) << args[1];
        EXPECT_EQ(r.err, "pcmachine: " + tmp.str() + ": in use by another program\n");
    }
    EXPECT_EQ(read_file(tmp.path() / "cmos.bin"), cmos);
    EXPECT_EQ(pcmachine({"cmos", tmp.str(), "get", "10"}).out, "20h\n");  // reading goes on
}

// A usage line points elsewhere only where that helps, and holds one pair
// of parentheses at most.
TEST(Pcmachine, UsageHintsOnlyWhereTheyHelp) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string keys = " (the key names: the table of keys in docs/running.md and in pcmachine(1))";
    // A wrong key name points to the table of keys and not to the list of commands, which would
    // not help there.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"show"}, 64, "show: the folder is missing" + hint},
        {{"show", dir, dir}, 64, "show takes one folder"},
        {{"run", dir, "--engine", "dosbox", "diskprep", "--keys", "<Entr>"}, 64,
         "unknown key name <Entr> in the keys" + keys},
        {{"run", dir, "--engine", "dosbox", "diskprep", "--keys", "<printer offline>"}, 64,
         "<printer> in the keys: the dosbox engine has no printer state to set"},
        {{"run", dir, "--engine", "dosbox", "frob"}, 64, "unknown program 'frob' (diskprep, setup or coprotest)"},
        {{"run", dir, "--engine", "dosbox", "diskprep", "x"}, 64, "unexpected word 'x' (a command tail goes after --)"},
        {{"run", dir, "--frob"}, 64, "unknown option '--frob'" + hint},
    };
    // The cases bring their own command word, unlike those of create and cmos, since they range
    // over several commands.
    for (const auto& c : cases) {
        Result r = pcmachine(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, "pcmachine: " + c.err + "\n");
    }
}

TEST(Pcmachine, HelpAndUnknownCommands) {
    // The first 113 characters are the title with its empty line, 78, and the usage line, 35. A
    // change to either text needs the number changed with it.
    Result help = pcmachine({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 113),
              "pcmachine - make, show and change machine folders, and run them on emulators\n\n"
              "Usage: pcmachine COMMAND DIR [...]\n");
    // The text is matched across a line break with its indent, so wrapping this paragraph of the
    // help differently fails the test even if the words stay.
    EXPECT_NE(help.out.find("the\n                          checksum in 2Eh/2Fh is NOT updated"), std::string::npos);
    // --help wins wherever it stands: create is given no folder, and x is none that exists, yet
    // each command prints the same help with status 0.
    for (auto args : std::vector<std::vector<std::string>>{{"-h"}, {"create", "--help"}, {"show", "--help"}, {"cmos", "x", "--help"}}) {
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out, help.out) << args[0];
    }
    Result none = pcmachine({});
    EXPECT_EQ(none.status, 64);
    EXPECT_EQ(none.err, "pcmachine: a command is missing" + hint + "\n");
    Result bad = pcmachine({"frob", "x"});
    EXPECT_EQ(bad.status, 64);
    EXPECT_EQ(bad.err, "pcmachine: unknown command 'frob'" + hint + "\n");
}

}  // namespace

namespace {

TEST(PcmachineShow, TracksOfDifferentInterleavesAreCountedEach) {
    TempDir tmp;
    const std::string dir = (tmp.path() / "m").string();
    ASSERT_EQ(pcmachine({"create", dir, "--drive", "c=10x2x17", "--defect", "c:5/1:read:10h"}).status, 0);
    // diskprep marks the unreadable track with its own start table, at interleave 2.
    Result marked = run_process(built_file("diskprep/diskprep"),
                                {"--machine", dir, "--keys", "2<Enter>c<Enter>y<Enter>y<Enter><Enter>0<Enter>"});
    // The expected line below depends on diskprep having written the bad track, so a failed run
    // ends the test here.
    ASSERT_EQ(marked.status, 0) << marked.err;
    std::vector<std::string> got = lines(pcmachine({"show", dir}).out);
    ASSERT_GE(got.size(), 22u);
    // The counts add up to the drive's 10 x 2 = 20 tracks: 19 as create made them, at its default
    // of 3, and the one diskprep wrote again.
    EXPECT_EQ(got[21], "  tracks 20, formatted 20, with bad marks 1, interleaves mixed: 3 (19 tracks), 2 (1 track)");
}

}  // namespace

TEST(PcmachineExport, QemuLineBochsConfigAndTheBochsCmosImage) {
    TempDir tmp;
    // The blank in the folder's name is there to see that the qemu line quotes the -drive
    // argument, so the shell takes the path as one word.
    const std::string dir = tmp.str() + "/my pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string cmos_before = read_file(fs::path(dir) / "cmos.bin");

    Result q = pcmachine({"export", dir, "--for", "qemu"});
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.err, "");
    // The expected text stops at "-rtc base=" because the date after it depends on when the test
    // runs.
    const std::string start = "qemu-system-i386 -machine pc -m 2 -drive 'if=none,id=hdc,format=raw,file=" + dir +
                              "/disk-c.img' -device ide-hd,drive=hdc,bus=ide.0,unit=0,cyls=615,heads=4,secs=17,"
                              "bios-chs-trans=none -boot order=c -rtc base=";
    EXPECT_EQ(q.out.substr(0, start.size()), start) << q.out;
    EXPECT_EQ(q.out.substr(q.out.size() - 1), "\n");
    // The CMOS image is made for Bochs alone; an export for qemu leaves the folder without one.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "cmos-bochs.bin"));

    const std::string out = tmp.str() + "/bochsrc";
    Result b = pcmachine({"export", dir, "--for", "bochs", "--output", out});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, "");
    const std::string config = read_file(out);
    EXPECT_NE(config.find("cmosimage: file=\"" + dir + "/cmos-bochs.bin\", rtc_init=time0\n"), std::string::npos)
        << config;
    // Bochs gets a file of its own with 128 registers. The folder's cmos.bin keeps its 64 bytes,
    // unchanged, as the next check shows.
    EXPECT_EQ(read_file(fs::path(dir) / "cmos-bochs.bin").size(), 128u);
    EXPECT_EQ(read_file(fs::path(dir) / "cmos.bin"), cmos_before);
}

TEST(PcmachineExport, WrongArgumentsAreUsageErrors) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"export"}, "export: the folder is missing" + hint},
        {{"export", tmp.str()}, "export: --for qemu or --for bochs is missing"},
        {{"export", tmp.str(), "--for", "dosbox"}, "export: --for dosbox: the engine is qemu or bochs"},
        {{"export", tmp.str(), "--for"}, "export: --for wants a value" + hint},
        {{"export", tmp.str(), "--to", "x"}, "export: unknown option '--to'" + hint},
    };
    for (const auto& [args, message] : cases) {
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, 64) << message;
        EXPECT_EQ(r.err, "pcmachine: " + message + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// --diskette: drive A write-protected and booted first, the boot
// diskette of the .COM folder unless a file is named; paths made absolute.
TEST(PcmachineExport, ADisketteBootsDriveAFirst) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc", dos = tmp.str() + "/dos";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    fs::create_directories(dos);
    // 1474560 bytes is a 1.44 MB diskette, 2880 sectors of 512. The content is all zeros, so
    // export does not depend on there being a boot sector.
    write_file(fs::path(dos) / "pcmaint-boot.img", std::string(1474560, '\0'));
    write_file(tmp.path() / "other.img", std::string(1474560, '\0'));
    const std::map<std::string, std::optional<std::string>> env = {{"PCMAINT_DOS_DIR", dos}};
    const std::string exe = built_file("tools/pcmachine/pcmachine");
    // The second case puts --for right after --diskette: its value is optional, and the next
    // option must not be taken for a file name. The third has /./ in the path, which must come out
    // tidied.
    struct Case {
        std::vector<std::string> args;
        std::string floppy;
    } cases[] = {
        {{"export", dir, "--for", "qemu", "--diskette"}, dos + "/pcmaint-boot.img"},
        {{"export", dir, "--diskette", "--for", "qemu"}, dos + "/pcmaint-boot.img"},
        {{"export", dir, "--for", "qemu", "--diskette", tmp.str() + "/./other.img"}, tmp.str() + "/other.img"},
    };
    for (const Case& c : cases) {
        Result q = run_process(exe, c.args, "", env);
        EXPECT_EQ(q.status, 0) << q.err;
        EXPECT_NE(q.out.find(" -drive if=floppy,index=0,format=raw,readonly=on,file=" + c.floppy + " -boot order=ac "),
                  std::string::npos)
            << q.out;
        // The 11 characters are the last option and the line end, so the diskette's options are
        // put before it and not hung on at the end.
        EXPECT_EQ(q.out.substr(q.out.size() - 11), " -nic none\n") << q.out;
    }
    // The boot diskette is in the folder of the .COM files here too; without --diskette it must
    // not be used just because it exists.
    Result plain = run_process(exe, {"export", dir, "--for", "qemu"}, "", env);
    EXPECT_EQ(plain.out.find("if=floppy"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(" -boot order=c "), std::string::npos) << plain.out;

    const std::string config = tmp.str() + "/bochsrc";
    Result b = run_process(exe, {"export", dir, "--for", "bochs", "--diskette", "--output", config}, "", env);
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_NE(read_file(config).find("floppya: 1_44=\"" + dos +
                                     "/pcmaint-boot.img\", status=inserted, write_protected=1\nboot: floppy, disk\n"),
              std::string::npos)
        << read_file(config);
    // Bochs's BIOS takes the boot order and drive A's type from the image.
    const std::string image = read_file(fs::path(dir) / "cmos-bochs.bin");
    // The size is checked first because the registers are then read by index. In 3Dh the low
    // nibble is the first boot device, 1 for the floppy, and the high nibble the next, 2 for the
    // disk. The 4 in the high nibble of 10h is a 1.44 MB drive.
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(uint8_t(image[0x3D]), 0x21);
    EXPECT_EQ(uint8_t(image[0x10]) >> 4, 4);
}

TEST(PcmachineExport, AMissingDisketteIsOneLine) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc", dos = tmp.str() + "/dos";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    fs::create_directories(dos);
    const std::string exe = built_file("tools/pcmachine/pcmachine");
    Result none = run_process(exe, {"export", dir, "--for", "qemu", "--diskette"}, "", {{"PCMAINT_DOS_DIR", dos}});
    // The two statuses differ: 69 when the standard boot diskette is not in the folder of the .COM
    // files, 66 when a file the user named does not exist.
    EXPECT_EQ(none.status, 69);
    EXPECT_EQ(none.err, "pcmachine: " + dos +
                            "/pcmaint-boot.img is missing ($PCMAINT_DOS_DIR names the folder of the .COM files and "
                            "pcmaint-boot.img)\n");
    EXPECT_EQ(none.out, "");
    Result named = pcmachine({"export", dir, "--for", "bochs", "--diskette", tmp.str() + "/nosuch.img"});
    EXPECT_EQ(named.status, 66);
    EXPECT_EQ(named.err, "pcmachine: " + tmp.str() + "/nosuch.img: no such diskette image\n");
    // The diskette is looked for before the CMOS image is written, so a refused export leaves
    // nothing new in the folder.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "cmos-bochs.bin"));
}

// CMOS images to import, made from a folder's own registers.
std::string with_checksum(std::string r) {
    // The sum runs over 10h-2Dh and goes high byte first into 2Eh and 2Fh: 0166h becomes 01h and
    // 66h. Each byte is made unsigned first, or 80h would count as -128 where char is signed. The
    // string must reach past 2Fh; it is a copy, so the caller's stays as it was.
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += uint8_t(r[i]);
    r[0x2E] = char(sum >> 8);
    r[0x2F] = char(sum);
    return r;
}

TEST(PcmachineCmosImport, GoodImagesReplaceTheConfigurationAndKeepTheClock) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string folder = read_file(fs::path(dir) / "cmos.bin");
    // What an emulator wrote back: its clock, its equipment byte (07h), a
    // user type for drive C, 128 or 256 bytes with its own registers past 3Fh.
    std::string emulator = folder;
    // These registers all lie outside 10h-31h, 32h just past the end. The marks of 11h must not
    // turn up in the folder after the import.
    for (int i : {0x00, 0x02, 0x04, 0x07, 0x08, 0x09, 0x32, 0x0A, 0x0B, 0x3D}) emulator[i] = char(0x11);
    emulator[0x14] = 0x07;
    emulator[0x12] = char(0xF0);
    emulator[0x19] = 47;
    // 67h and 02h, low byte first, are 0267h = 615, the cylinder count of the default drive C.
    emulator[0x1B] = 0x67;
    emulator[0x1C] = 0x02;
    // The sum has to come after every change to 10h-2Dh, or the import would refuse the image for
    // its checksum.
    emulator = with_checksum(emulator);
    struct Case {
        const char* what;
        std::string bytes;
        std::string out;
    };
    // The list names registers whose value differs, not all those copied. For 1024 KB both copies
    // go from 80h 01h to 00h 04h, and the sum falls from 0166h to 00E9h: 6 registers. The two-byte
    // strings are given their length, since a text starting with a zero byte would otherwise be
    // empty.
    const Case cases[] = {
        {"the folder's own, 64 bytes", folder, "none changed"},
        {"1024 KB extended in both copies", with_checksum(folder.substr(0, 0x17) + std::string("\x00\x04", 2) +
                                                          folder.substr(0x19, 0x30 - 0x19) +
                                                          std::string("\x00\x04", 2) + folder.substr(0x32)),
         "6 changed (17h, 18h, 2Eh, 2Fh, 30h, 31h)"},
        {"128 bytes", emulator + std::string(64, '\x5A'), "7 changed (12h, 14h, 19h, 1Bh, 1Ch, 2Eh, 2Fh)"},
        {"256 bytes", emulator + std::string(192, '\x5A'), "7 changed (12h, 14h, 19h, 1Bh, 1Ch, 2Eh, 2Fh)"},
    };
    for (const Case& k : cases) {
        // Each case starts from the same registers; otherwise the 256-byte image would find the
        // 128-byte one already imported and report no changes.
        write_file(fs::path(dir) / "cmos.bin", folder);
        const std::string file = tmp.str() + "/image.bin";
        write_file(file, k.bytes);
        Result r = pcmachine({"cmos", dir, "import", file});
        EXPECT_EQ(r.status, 0) << k.what << r.err;
        EXPECT_EQ(r.out, "imported 10h-31h from " + file + ": " + k.out + "\n") << k.what;
        EXPECT_EQ(r.err, "");
        const std::string now = read_file(fs::path(dir) / "cmos.bin");
        ASSERT_EQ(now.size(), 64u);
        // Every register is compared, the 34 of 10h-31h with the image and the other 30 with the
        // folder's own.
        for (int i = 0; i < 64; ++i) {
            const bool taken = i >= 0x10 && i <= 0x31;
            EXPECT_EQ(now[i], taken ? k.bytes[i] : folder[i]) << k.what << " register " << i;
        }
    }
    // The folder still holds the last case's import, so show reads the emulator's user type: 47 is
    // 2Fh.
    Result s = pcmachine({"show", dir});
    EXPECT_NE(s.out.find("  fixed disk C: type 47 (nibble Fh, 19h = 2Fh; user type)\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(": matches the sum of 10h-2Dh\n"), std::string::npos) << s.out;
}

TEST(PcmachineCmosImport, BadImagesAreRefusedWithOneLineAndNothingChanges) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string folder = read_file(fs::path(dir) / "cmos.bin");
    // The checksum is made right again after the change, so the image passes that check and is
    // refused for the register the case is about.
    auto changed = [&](std::initializer_list<std::pair<int, int>> regs) {
        std::string r = folder;
        for (auto [reg, value] : regs) r[reg] = char(value);
        return with_checksum(r);
    };
    // Here the checksum is left stale on purpose: 15h goes from 80h to 81h, so the sum is 0167h
    // against the stored 0166h.
    std::string bad_sum = folder;
    bad_sum[0x15] = char(0x81);
    // The last size is 64 + 193 = 257, one byte past the longest image, and its line gives no
    // exact count. In the memory cases one byte of a word changes: 30h = 00h leaves 0100h = 256
    // KB, 31h = 02h makes 0280h = 640 KB, and 18h = 00h leaves 0080h = 128 KB.
    const std::pair<std::string, std::string> cases[] = {
        {"", "0 bytes; a CMOS image is 64, 128 or 256 bytes"},
        {folder.substr(0, 63), "63 bytes; a CMOS image is 64, 128 or 256 bytes"},
        {folder + std::string(100, '\0'), "164 bytes; a CMOS image is 64, 128 or 256 bytes"},
        {folder + std::string(193, '\0'), "longer than 256 bytes; a CMOS image is 64, 128 or 256 bytes"},
        {bad_sum, "checksum 2Eh/2Fh = 0166h does not match the sum of 10h-2Dh (0167h)"},
        {changed({{0x10, 0x40}}), "10h = 40h: diskette A has code 4, none of 0 (none), 1 (2D), 2 (2HD)"},
        {changed({{0x10, 0x23}}), "10h = 23h: diskette B has code 3, none of 0 (none), 1 (2D), 2 (2HD)"},
        {changed({{0x12, 0xF0}, {0x19, 0x30}}), "19h = 30h: drive C's type is neither 00h (type 15) nor 16-47"},
        {changed({{0x12, 0x0F}, {0x1A, 0x05}}), "1Ah = 05h: drive D's type is neither 00h (type 15) nor 16-47"},
        {changed({{0x19, 0x10}}), "19h = 10h: drive C's type is 2 in 12h, so this register holds 00h"},
        {changed({{0x30, 0x00}}), "30h/31h = 256 KB differs from 17h/18h = 384 KB"},
        {changed({{0x31, 0x02}}), "30h/31h = 640 KB differs from 17h/18h = 384 KB"},
        {changed({{0x18, 0x00}}), "30h/31h = 384 KB differs from 17h/18h = 128 KB"},
    };
    const std::string file = tmp.str() + "/image.bin";
    for (const auto& [bytes, fault] : cases) {
        write_file(file, bytes);
        Result r = pcmachine({"cmos", dir, "import", file});
        EXPECT_EQ(r.status, 65) << fault;
        EXPECT_EQ(r.err, "pcmachine: " + file + ": " + fault + "; nothing imported\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(fs::path(dir) / "cmos.bin"), folder) << fault;
    }
    // A file that cannot be read has status 65 like a bad image; the line has no "nothing
    // imported", which belongs to images whose content was judged.
    Result missing = pcmachine({"cmos", dir, "import", tmp.str() + "/none.bin"});
    EXPECT_EQ(missing.status, 65);
    EXPECT_EQ(missing.err, "pcmachine: " + tmp.str() + "/none.bin: cannot be read (No such file or directory)\n");
    Result folder_as_file = pcmachine({"cmos", dir, "import", dir});
    EXPECT_EQ(folder_as_file.err, "pcmachine: " + dir + ": is not a file\n");
    Result usage = pcmachine({"cmos", dir, "import"});
    EXPECT_EQ(usage.status, 64);
    EXPECT_EQ(usage.err, "pcmachine: cmos import takes FILE\n");
}

// An image made elsewhere, adopted into a new folder.
TEST(PcmachineCreateImage, GoodImagesAreCopiedAndTheirTracksFormatUnknown) {
    TempDir tmp;
    const uint64_t bytes = 40ull * 4 * 17 * 512;
    std::string image(size_t(bytes), '\0');
    // A text at sector 100 makes the image differ from an empty one, so the comparison below
    // proves a copy and not a freshly made file of zeros.
    image.replace(100 * 512, 6, "marker");
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string image;
        std::string store_note;
        std::string tracks_line;
    };
    // An empty note means the track format is known: naming an interleave is what makes all 40 x 4
    // = 160 tracks count as formatted. Without it they are 160 of unknown format. --keep-tail only
    // deals with the length.
    const Case cases[] = {
        {"the geometry's size", {}, image, " (format unknown: no --interleave named)",
         "  tracks 160, formatted 0, format unknown 160, with bad marks 0, interleave none found"},
        {"an interleave named", {"--interleave", "2"}, image, "",
         "  tracks 160, formatted 160, with bad marks 0, interleave 2"},
        {"a longer image, its tail kept", {"--keep-tail"}, image + "TAIL", " (format unknown: no --interleave named)",
         "  tracks 160, formatted 0, format unknown 160, with bad marks 0, interleave none found"},
    };
    int n = 0;
    for (const Case& k : cases) {
        const std::string source = tmp.str() + "/old-" + std::to_string(n) + ".img";
        // The source takes the number first and the folder then moves it on, so each case has its
        // own pair: old-0.img with pc0, and so on.
        const std::string dir = tmp.str() + "/pc" + std::to_string(n++);
        write_file(source, k.image);
        std::vector<std::string> args = {"create", dir, "--drive", "c=40x4x17", "--image", "c=" + source};
        args.insert(args.end(), k.options.begin(), k.options.end());
        Result r = pcmachine(args);
        ASSERT_EQ(r.status, 0) << k.what << r.err;
        EXPECT_EQ(r.out, "made machine.toml\nmade cmos.bin\nmade printer.txt\nmade disk-c.img (copied from " + source +
                             ")\nmade disk-c.img.tracks" + k.store_note + "\n")
            << k.what;
        EXPECT_EQ(read_file(fs::path(dir) / "disk-c.img"), k.image) << k.what;
        EXPECT_EQ(read_file(source), k.image) << "the source is left as it was";
        Result s = pcmachine({"show", dir});
        std::vector<std::string> got = lines(s.out);
        // The drive's lines are found by their first line and not by number. The check on what
        // follows makes at[2] readable; at[3] is read only where the note promises a fourth line.
        auto at = std::find(got.begin(), got.end(), "Drive C: 40 x 4 x 17, image disk-c.img");
        ASSERT_NE(at, got.end()) << s.out;
        ASSERT_GE(got.end() - at, 3);
        EXPECT_EQ(at[2], k.tracks_line) << k.what;
        if (!k.store_note.empty()) {
            EXPECT_EQ(at[3],
                      "  format unknown: tracks of an image made elsewhere, read as formatted in sector order until a "
                      "format writes them");
        }
    }
}

TEST(PcmachineCreateImage, BadImagesAreRefusedWithOneLineAndNothingIsMade) {
    TempDir tmp;
    const std::string good = tmp.str() + "/good.img";
    write_file(good, std::string(40 * 4 * 17 * 512, '\0'));
    const std::string longer = tmp.str() + "/long.img";
    write_file(longer, std::string(40 * 4 * 17 * 512 + 3, '\0'));
    const std::string byte_longer = tmp.str() + "/byte-long.img";
    // One byte too many is a case of its own beside three, as the line puts the count of the tail
    // into its text.
    write_file(byte_longer, std::string(40 * 4 * 17 * 512 + 1, '\0'));
    const std::string shorter = tmp.str() + "/short.img";
    write_file(shorter, std::string(40 * 4 * 17 * 512 - 512, '\0'));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 65 is for an image that does not fit or cannot be read, 64 for options that are wrong
    // whatever the file holds. Drive C holds 40 x 4 x 17 x 512 = 1392640 bytes; the short image
    // lacks one sector of that.
    const Case cases[] = {
        {{"--drive", "c=40x4x17", "--image", "c=" + shorter}, 65,
         shorter + ": 1392128 bytes, but drive C of 40x4x17 holds 1392640; nothing made"},
        {{"--drive", "c=40x4x17", "--image", "c=" + longer}, 65,
         longer + ": 1392643 bytes, but drive C of 40x4x17 holds 1392640 (--keep-tail takes the image with its last "
                  "3 bytes kept as they are); nothing made"},
        {{"--drive", "c=40x4x17", "--image", "c=" + byte_longer}, 65,
         byte_longer + ": 1392641 bytes, but drive C of 40x4x17 holds 1392640 (--keep-tail takes the image with its "
                       "last 1 bytes kept as they are); nothing made"},
        {{"--drive", "c=40x4x17", "--image", "c=" + tmp.str() + "/none.img"}, 65,
         tmp.str() + "/none.img: cannot be read (No such file or directory)"},
        {{"--drive", "c=40x4x17", "--image", "c=" + tmp.str()}, 65, tmp.str() + ": is not a file"},
        {{"--image", "c=" + good}, 64,
         "create: --image c=... wants the drive's geometry too (--drive c=CYLxHEADSxSECTORS)"},
        {{"--drive", "c=40x4x17", "--image", "x=" + good}, 64, "--image x=" + good + ": an image is c=FILE or d=FILE"},
        {{"--drive", "c=40x4x17", "--keep-tail"}, 64, "create: --keep-tail is for an --image"},
    };
    const std::string dir = tmp.str() + "/pc";
    for (const Case& k : cases) {
        std::vector<std::string> args = {"create", dir};
        args.insert(args.end(), k.args.begin(), k.args.end());
        Result r = pcmachine(args);
        EXPECT_EQ(r.status, k.status) << k.err;
        EXPECT_EQ(r.err, "pcmachine: " + k.err + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir)) << k.err;
    }
    // An image already in the folder is not replaced.
    fs::create_directories(dir);
    // The file has only 4 bytes, so its size would be wrong too; the line must still say that it
    // is there already.
    write_file(fs::path(dir) / "disk-c.img", "mine");
    Result r = pcmachine({"create", dir, "--drive", "c=40x4x17", "--image", "c=" + good});
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.err, "pcmachine: " + dir + "/disk-c.img: there already; --image makes a new one\n");
    EXPECT_EQ(read_file(fs::path(dir) / "disk-c.img"), "mine");
}

// Another program's write to an image, and the lock files an emulator
// leaves: show and the programs say so, and nothing is removed.
TEST(PcmachineShow, OutsideWritesAndStaleLockFilesAreReported) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir, "--drive", "c=20x2x17"}).status, 0);
    const fs::path image = fs::path(dir) / "disk-c.img";
    // The note must be absent at first, or finding it later would prove nothing about the write
    // from outside.
    Result before = pcmachine({"show", dir});
    EXPECT_EQ(before.out.find("changed by another program"), std::string::npos) << before.out;
    {
        // Opened for reading and writing, the file keeps its length, so only 8 bytes change and
        // the size still fits the geometry. The block closes it before its time is set, as a later
        // flush would move the time again.
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        f.write("emulator", 8);
    }
    // Its own modification time, well after pcmaint's.
    fs::last_write_time(image, fs::last_write_time(image) + std::chrono::seconds(9));
    write_file(fs::path(dir) / "disk-c.img.lock", "");
    // The same text serves twice: show prints it indented under the drive's tracks, and diskprep
    // puts its own name before it.
    const std::string note =
        "disk-c.img was changed by another program since pcmaint last wrote it; the bad marks in disk-c.img.tracks "
        "and the defects in machine.toml still apply";
    Result s = pcmachine({"show", dir});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("  tracks 40, formatted 40, with bad marks 0, interleave 3\n  " + note + "\n"),
              std::string::npos)
        << s.out;
    EXPECT_NE(s.out.find("Lock file disk-c.img.lock: left by another program (an emulator that was stopped, say); "
                         "not removed\n"),
              std::string::npos)
        << s.out;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "disk-c.img.lock"));

    // The programs say it on standard error before the screen.
    Result run = run_process(built_program("diskprep"), {"--machine", dir, "--keys", "0<Enter>"});
    // The note is a warning only: diskprep runs on with status 0, and this line is all it writes
    // to standard error.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "diskprep: " + note + "\n");
}

namespace {

// An emulator's name in a track store is text from outside: shown escaped.
TEST(PcmachineShow, AnEmulatorsNameInATrackStoreIsShownEscaped) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    // The name is written straight into the track store through the machine library. It holds two
    // terminal control sequences, one that clears the screen and one that sets the colour.
    machine::mark_emulator_writer(dir + "/disk-c.img.tracks", "\x1b[2J\x1b[31mqemu");
    const Result r = pcmachine({"show", dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  image written by an emulator (\\x1B[2J\\x1B[31mqemu): it may hold"), std::string::npos)
        << r.out;
    // No raw escape byte may be left anywhere in the output, not only in the line that names the
    // emulator.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

}  // namespace
