// machine.toml: schema, defaults, faults, the path rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <tuple>
#include <vector>

#include "folder/folder.h"
#include "machine/fpu.h"
#include "tests/support/files.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Sets a value for each key that the defaults test checks, and each value but the printer's mode
// aside differs visibly from the default there: 0xFE against 0xFC, 0x21 against 0x32, 10 against
// 8, mono against color. A key the loader skipped would thus come back with the wrong value. Two
// gaps are deliberate parts of the tests: drive C has no highest_cylinder, and drive D's second
// defect has no sector, status or times. Drive D also sits at the upper limits of the geometry,
// 1024 x 16 x 63.
const char* full_toml = R"(model = 0xFE
rom_byte = 0x21
cpu_mhz = 10
video = "mono"

[fpu]
kind = "emulated"
fault = "stack-top-stuck"
switch = false

[printer]
output = "out/print.txt"
state = "fails-after:100"

[disk.c]
image = "c.img"
cylinders = 306
heads = 4
sectors = 17

[disk.d]
image = "drives/d.img"
cylinders = 1024
heads = 16
sectors = 63
highest_cylinder = 1023

[[disk.d.defect]]
cylinder = 1023
head = 15
sector = 63
op = "format"
status = 0x20
times = 3

[[disk.d.defect]]
cylinder = 0
head = 0
op = "recalibrate"
)";

// GoogleTest builds a new fixture for each test, so no test sees another's folder. Within one test
// the folder stays: a second load replaces machine.toml and finds the links and subfolders made
// before it.
class FolderLoad : public ::testing::Test {
protected:
    TempDir dir;
    // Does not catch LoadError: a text that is refused against expectation ends the test as
    // failed, with no half-filled config to check.
    machine::MachineConfig load(const std::string& text) {
        write_file(dir.path() / "machine.toml", text);
        return folder::load_folder(dir.path());
    }
    // The fault of loading `text`, with the file it names.
    std::string fault(const std::string& text) {
        write_file(dir.path() / "machine.toml", text);
        try {
            // The config is dropped, since what counts here is whether the call throws. An
            // exception of another type passes the handler below and fails the test.
            folder::load_folder(dir.path());
        } catch (const machine::LoadError& e) {
            // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not
            // compile in a function that returns a string.
            EXPECT_EQ(e.kind, machine::LoadError::bad_config);
            EXPECT_EQ(e.file, dir.path() / "machine.toml");
            return e.fault;
        }
        // No expected fault reads like this, so a text that loads by mistake shows up as a
        // mismatch in the caller's comparison.
        return "(loaded)";
    }
};

TEST_F(FolderLoad, EveryKeyOfTheSchemaIsRead) {
    // The subfolders that full_toml names in printer.output and disk.d.image are there before the
    // load; the files themselves are not.
    fs::create_directories(dir.path() / "out");
    fs::create_directories(dir.path() / "drives");
    machine::MachineConfig c = load(full_toml);
    EXPECT_EQ(c.folder, dir.path());
    EXPECT_EQ(c.model, 0xFE);
    EXPECT_EQ(c.rom_byte, 0x21);
    EXPECT_EQ(c.cpu_mhz, 10u);
    EXPECT_EQ(c.video, machine::VideoKind::mono);
    EXPECT_EQ(c.fpu_kind, machine::FpuKind::emulated);
    EXPECT_EQ(c.fpu_fault, "stack-top-stuck");
    EXPECT_FALSE(c.fpu_switch);
    // Paths in the file are relative to the machine's folder, and the config holds them joined to
    // it.
    EXPECT_EQ(c.printer_output, dir.path() / "out/print.txt");
    EXPECT_EQ(c.cmos_file, dir.path() / "cmos.bin");
    EXPECT_EQ(c.clock_offset_file, dir.path() / "clock-offset");
    // Has to be an ASSERT: the lines below dereference both drives, which is undefined for an
    // empty optional.
    ASSERT_TRUE(c.disks[0] && c.disks[1]);
    EXPECT_EQ(c.disks[0]->image, dir.path() / "c.img");
    // The suffix goes after the whole image name, extension included: c.img gives c.img.tracks,
    // not c.tracks.
    EXPECT_EQ(c.disks[0]->track_store, dir.path() / "c.img.tracks");
    EXPECT_EQ(c.disks[0]->cylinders, 306);
    // The config keeps "not given" as an empty optional and does not fill in a number; the next
    // line gets 306 - 2 = 304 from reported_highest.
    EXPECT_FALSE(c.disks[0]->highest_cylinder);
    EXPECT_EQ(machine::reported_highest(*c.disks[0]), 304);  // cylinders - 2 when not given
    EXPECT_TRUE(c.disks[0]->defects.empty());
    const machine::DriveSpec& d = *c.disks[1];
    EXPECT_EQ(d.image, dir.path() / "drives/d.img");
    EXPECT_EQ(d.track_store, dir.path() / "drives/d.img.tracks");
    EXPECT_EQ(d.cylinders, 1024);
    EXPECT_EQ(d.heads, 16);
    EXPECT_EQ(d.sectors, 63);
    EXPECT_EQ(d.highest_cylinder, 1023);
    // The key wins over the rule for a missing one, which would give 1024 - 2 = 1022.
    EXPECT_EQ(machine::reported_highest(d), 1023);
    // Stops the test on a wrong count, before the entries are indexed.
    ASSERT_EQ(d.defects.size(), 2u);
    EXPECT_EQ(d.defects[0].cylinder, 1023);
    EXPECT_EQ(d.defects[0].head, 15);
    EXPECT_EQ(d.defects[0].sector, 63);
    EXPECT_EQ(d.defects[0].op, machine::DefectOp::format);
    EXPECT_EQ(d.defects[0].status, 0x20);
    EXPECT_EQ(d.defects[0].times, 3u);
    // A defect's missing keys: whole track, status 10h, always.
    EXPECT_EQ(d.defects[1].op, machine::DefectOp::recalibrate);
    // Sector 0 cannot be mistaken for a place on the track, as sectors count from 1. In the same
    // way 0 in times means no limit, not a defect that never strikes.
    EXPECT_EQ(d.defects[1].sector, 0);
    EXPECT_EQ(d.defects[1].status, 0x10);
    EXPECT_EQ(d.defects[1].times, 0u);
}

TEST_F(FolderLoad, MissingKeysTakeTheDefaultMachinesValues) {
    // The geometry has to be written out even here, since it has no default: a drive table without
    // one of these three keys is refused as incomplete.
    machine::MachineConfig c = load("[disk.c]\ncylinders = 615\nheads = 4\nsectors = 17\n");
    EXPECT_EQ(c.model, 0xFC);
    EXPECT_EQ(c.rom_byte, 0x32);
    EXPECT_EQ(c.cpu_mhz, 8u);
    EXPECT_EQ(c.video, machine::VideoKind::color);
    // The default depends on the computer the test runs on, so the expected value is worked out
    // with the same query instead of being fixed.
    EXPECT_EQ(c.fpu_kind, machine::host_has_x87() ? machine::FpuKind::host : machine::FpuKind::emulated);
    EXPECT_TRUE(c.fpu_switch);
    EXPECT_EQ(c.printer_output, dir.path() / "printer.txt");
    EXPECT_EQ(c.printer_state.mode, machine::PrinterMode::ready);
    ASSERT_TRUE(c.disks[0]);
    EXPECT_EQ(c.disks[0]->image, dir.path() / "disk-c.img");
    EXPECT_TRUE(c.disks[0]->defects.empty());
    EXPECT_FALSE(c.disks[1]);  // a drive without a table is absent
}

// An empty machine.toml is valid, while an absent one is an error (AMissingFileIsNamed). The two
// must not be treated alike.
TEST_F(FolderLoad, AnEmptyFileIsAMachineWithoutDrives) {
    machine::MachineConfig c = load("");
    EXPECT_FALSE(c.disks[0]);
    EXPECT_FALSE(c.disks[1]);
}

// What `toml` holds depends on the test: the whole file, the text that follows `geometry`, or just
// an image name. `fault` is the full message, except in the image name test, which compares it as
// a prefix.
struct FaultCase {
    const char* toml;
    const char* fault;
};

const char* geometry = "[disk.c]\ncylinders = 615\nheads = 4\nsectors = 17\n";

TEST_F(FolderLoad, EachFaultIsOneLineNamingWhatIsWrong) {
    // Syntax faults give line, column and the text of the line. The column may lie one past the
    // end: `switch = fals` has 13 characters and is reported at column 14, where the word breaks
    // off. Schema faults name the key by its dotted path and give the permitted range. Byte values
    // are shown in hex, so 256 appears as 0x100, but a negative one stays decimal.
    const FaultCase cases[] = {
        {"model = 0xFC\nmodel = 0xFE\n", "line 2, column 9: not valid TOML (a key or table given twice): model = 0xFE"},
        // The parser's own words would span two lines here; ours stay on one.
        {"[fpu]\nswitch = fals\n", "line 2, column 14: not valid TOML (a malformed boolean): switch = fals"},
        {"model = 0xFC\r\nvideo = \"color\r\n", "line 2, column 15: not valid TOML (a malformed string): video = \"color"},
        {"video = \"vga\"\n", "'video' is \"vga\", not one of color, mono"},
        {"video = 3\n", "'video' must be a string"},
        {"model = 256\n", "'model' is 0x100, outside 0x00-0xFF"},
        {"rom_byte = -1\n", "'rom_byte' is -1, outside 0x00-0xFF"},
        {"model = \"FC\"\n", "'model' must be an integer"},
        {"cpu_mhz = 0\n", "'cpu_mhz' is 0, outside 1-1000"},
        {"modle = 0xFC\n", "unknown key 'modle'"},
        {"[fpu]\nkind = \"x87\"\n", "'fpu.kind' is \"x87\", not one of host, emulated, none"},
        {"[fpu]\nkind = \"host\"\nfault = \"stuck\"\n", "'fpu.fault' is for kind \"emulated\" only"},
        {"[fpu]\nkind = \"emulated\"\nfault = \"stuck\"\n", "'fpu.fault' is \"stuck\", not a fault of the emulated unit"},
        {"[fpu]\nswitch = 1\n", "'fpu.switch' must be true or false"},
        {"fpu = 1\n", "'fpu' must be a table"},
        {"[printer]\nstate = \"jammed\"\n",
         "'printer.state' is \"jammed\", not one of ready, offline, paper-out, fails-after:N"},
        {"[printer]\ncolour = 1\n", "unknown key 'printer.colour'"},
        {"[disk.e]\ncylinders = 1\n", "unknown key 'disk.e'"},
        {"[disk.c]\ncylinders = 615\nheads = 4\n", "'disk.c.sectors' is missing"},
        {"[disk.c]\ncylinders = 1025\nheads = 4\nsectors = 17\n", "'disk.c.cylinders' is 1025, outside 2-1024"},
        {"[disk.c]\ncylinders = 0\nheads = 4\nsectors = 17\n", "'disk.c.cylinders' is 0, outside 2-1024"},
        // One cylinder is the diagnostic cylinder alone: 08h could not report it.
        {"[disk.d]\ncylinders = 1\nheads = 4\nsectors = 17\n", "'disk.d.cylinders' is 1, outside 2-1024"},
        {"[disk.d]\ncylinders = 615\nheads = 17\nsectors = 17\n", "'disk.d.heads' is 17, outside 1-16"},
        {"[disk.c]\ncylinders = 615\nheads = 4\nsectors = 64\n", "'disk.c.sectors' is 64, outside 1-63"},
        {"[disk.c]\ncylinder = 615\nheads = 4\nsectors = 17\n", "unknown key 'disk.c.cylinder'"},
        {"[disk.c]\nimage = 5\ncylinders = 615\nheads = 4\nsectors = 17\n", "'disk.c.image' must be a string"},
        // The highest cylinder 08h reports lies on the drive.
        {"[disk.c]\ncylinders = 1024\nheads = 2\nsectors = 17\nhighest_cylinder = 1024\n",
         "'disk.c.highest_cylinder' is 1024, outside 0-1023"},
        {"[disk.c]\ncylinders = 615\nheads = 2\nsectors = 17\nhighest_cylinder = -1\n",
         "'disk.c.highest_cylinder' is -1, outside 0-614"},
        {"[disk.c]\ncylinders = 615\nheads = 2\nsectors = 17\nhighest_cylinder = \"614\"\n",
         "'disk.c.highest_cylinder' must be an integer"},
    };
    // A failed comparison does not stop the loop, and the text printed with it tells which case
    // went wrong.
    for (const FaultCase& c : cases) EXPECT_EQ(fault(c.toml), c.fault) << c.toml;
    // A long line is shown in part, never cut inside a character.
    const std::string cut = fault("video = \"" + std::string(50, 'x') + "\xC3\xA9\n");
    // `video = "` and the 50 x make 59 bytes, and the two-byte character takes bytes 60 and 61. A
    // cut after 60 bytes would split it, so it is left out whole and the message ends with the
    // last x.
    EXPECT_TRUE(cut.ends_with(": video = \"" + std::string(50, 'x'))) << cut;
}

TEST_F(FolderLoad, ADefectMustLieOnTheDrive) {
    // Each text is put after `geometry`, whose numbers give the ranges in the messages. Tables are
    // counted from 1 within their drive, so the second case, with a good table first, must name
    // #2. Status 0 is refused because it is the BIOS code for success, and 4294967295 is the
    // highest count that 32 bits hold.
    const FaultCase cases[] = {
        {"[[disk.c.defect]]\ncylinder = 615\nhead = 0\n",
         "'disk.c.defect #1' cylinder 615 is outside the drive (0-614)"},
        {"[[disk.c.defect]]\ncylinder = 0\nhead = 0\n[[disk.c.defect]]\ncylinder = 1\nhead = 4\n",
         "'disk.c.defect #2' head 4 is outside the drive (0-3)"},
        {"[[disk.c.defect]]\ncylinder = 0\nhead = 0\nsector = 18\n",
         "'disk.c.defect #1' sector 18 is outside the drive (1-17, or 0 for the whole track)"},
        {"[[disk.c.defect]]\nhead = 0\n", "'disk.c.defect #1.cylinder' is missing"},
        {"[[disk.c.defect]]\ncylinder = 0\nhead = 0\nop = \"write\"\n",
         "'disk.c.defect #1.op' is \"write\", not one of read, format, recalibrate"},
        {"[[disk.c.defect]]\ncylinder = 0\nhead = 0\nstatus = 0\n", "'disk.c.defect #1.status' is 0x00, outside 0x01-0xFF"},
        {"[[disk.c.defect]]\ncylinder = 0\nhead = 0\ntimes = -1\n",
         "'disk.c.defect #1.times' is -1, outside 0-4294967295"},
        {"[[disk.c.defect]]\ncylinder = 0\nhead = 0\nwhen = 1\n", "unknown key 'disk.c.defect #1.when'"},
    };
    // The std::string is needed: two plain character pointers cannot be added.
    for (const FaultCase& c : cases) EXPECT_EQ(fault(std::string(geometry) + c.toml), c.fault) << c.toml;
    // The line lands in disk.c, the table that `geometry` leaves open, and so gives the defect key
    // a number where an array of tables belongs.
    EXPECT_EQ(fault(std::string(geometry) + "defect = 1\n"),
              "'disk.c.defect' must be an array of tables ([[disk.c.defect]])");
}

// A defect as (cylinder, head, sector, op, status, times).
using DefectRow = std::tuple<int, int, int, machine::DefectOp, int, uint32_t>;

// Flattens the defects into tuples, which compare field by field and keep the loaded order. An
// absent drive gives the same empty list as a drive without defects, so an expected {} does not
// tell the two apart.
std::vector<DefectRow> rows(const std::optional<machine::DriveSpec>& d) {
    std::vector<DefectRow> out;
    if (d)
        for (const machine::DefectSpec& s : d->defects)
            out.emplace_back(s.cylinder, s.head, s.sector, s.op, s.status, s.times);
    return out;
}

TEST_F(FolderLoad, DefectTablesLoadInFileOrderInEveryForm) {
    using machine::DefectOp;
    // The expected rows are kept per drive, in the order in which that drive's tables stand in the
    // file.
    struct Case {
        std::string toml;
        std::vector<DefectRow> c, d;
    };
    const std::string d_geometry = "[disk.d]\ncylinders = 100\nheads = 2\nsectors = 17\n";
    const Case cases[] = {
        // As pcmaint writes them, then in forms only TOML at large has.
        {std::string(geometry) +
             "\n[[disk.c.defect]]     # a damaged place\ncylinder = 1\nhead = 2\n  sector = 3\n"
             "op = \"format\"\nstatus = 0x2a\ntimes = 7   # N\n\n"
             "[[ disk.c.defect ]]\ncylinder = 3\nhead = 0\n"
             "[[disk.c.defect]]\ncylinder = 0o17\nhead = +1\nstatus = 0x1_0\nop = \"re\\u0061d\"\n"
             "[[disk.c.defect]]\ncylinder = 2\nhead = 3 # caf\xC3\xA9\n",
         {{1, 2, 3, DefectOp::format, 0x2A, 7},
          {3, 0, 0, DefectOp::read, 0x10, 0},
          {15, 1, 0, DefectOp::read, 0x10, 0},
          {2, 3, 0, DefectOp::read, 0x10, 0}},
         {}},
        // Runs of one drive parted by the other's tables, CRLF, no last line end.
        {std::string(geometry) + "[[disk.c.defect]]\r\ncylinder = 5\r\nhead = 1\r\n" + d_geometry +
             "[[disk.d.defect]]\r\ncylinder = 99\r\nhead = 1\r\nop = \"recalibrate\"\r\n"
             "[[disk.c.defect]]\r\ncylinder = 6\r\nhead = 0\r\nsector = 17",
         {{5, 1, 0, DefectOp::read, 0x10, 0}, {6, 0, 17, DefectOp::read, 0x10, 0}},
         {{99, 1, 0, DefectOp::recalibrate, 0x10, 0}}},
        // A line of another form after a table still belongs to it.
        {std::string(geometry) + "[[disk.c.defect]]\ncylinder = 1\nhead = 0\nsector = 1_0\n",
         {{1, 0, 10, DefectOp::read, 0x10, 0}},
         {}},
    };
    for (const Case& c : cases) {
        // Goes through the loader as a whole, so the rows have passed the range checks as well as
        // the parser.
        machine::MachineConfig m = load(c.toml);
        EXPECT_EQ(rows(m.disks[0]), c.c) << c.toml;
        EXPECT_EQ(rows(m.disks[1]), c.d) << c.toml;
    }
}

TEST_F(FolderLoad, AFaultAmongDefectTablesIsReportedAsWritten) {
    const std::string g = geometry;  // lines 1-4
    const std::string two = "[[disk.c.defect]]\ncylinder = 1\nhead = 0\n[[disk.c.defect]]\ncylinder = 2\nhead = 0\n";
    const std::pair<std::string, std::string> cases[] = {
        {g + "[[disk.c.defect]]\ncylinder = 1\nhead = 0\nhead = 1\n",
         "line 8, column 8: not valid TOML (a key or table given twice): head = 1"},
        {g + two + "\n[disk.d]\ncylinders = x\n", "line 13, column 13: not valid TOML (a malformed value): cylinders = x"},
        {g + "[[disk.c.defect]]\ncylinder = 007\nhead = 0\n",
         "line 6, column 15: not valid TOML (a malformed decimal integer): cylinder = 007"},
        {g + "[[disk.c.defect]]\ncylinder = 1 # \x01\nhead = 0\n",
         "line 6, column 16: not valid TOML (a malformed comment): cylinder = 1 # \\x01"},
        {g + two + "[disk.d]\ncylinders = 100\nheads = 2\nsectors = 17\n[[disk.c.defect]]\ncylinder = 700\nhead = 0\n",
         "'disk.c.defect #3' cylinder 700 is outside the drive (0-614)"},
        {g + two + "[disk.c.defect.extra]\nsize = 1\n", "unknown key 'disk.c.defect #2.extra'"},
        // A CR alone at the end is no line end.
        {g + "[[disk.c.defect]]\ncylinder = 1\nhead = 0\r",
         "line 7, column 10: not valid TOML (a malformed key-value pair): head = 0"},
        {g + "[[disk.c.defect]]\ncylinder = 1\nhead = 0\nstatus = 0x100\n",
         "'disk.c.defect #1.status' is 0x100, outside 0x01-0xFF"},
        {"[disk]\nc = { cylinders = 615, heads = 4, sectors = 17 }\n[[disk.c.defect]]\ncylinder = 1\nhead = 0\n",
         "line 4, column 1: not valid TOML (a malformed table header): cylinder = 1"},
        {"[[disk.c.defect]]\ncylinder = 1\nhead = 0\n", "'disk.c.cylinders' is missing"},
        // Tables written inside a text are text.
        {g + "[printer]\noutput = \"\"\"\n[[disk.c.defect]]\ncylinder = 1\nhead = 0\n\"\"\"\n",
         "'printer.output' (\"[[disk.c.defect]]\\ncylinder = 1\\nhead = 0\\n\") holds a control character"},
    };
    for (const auto& [toml, text] : cases) EXPECT_EQ(fault(toml), text) << toml;
}

// Inputs that once led the TOML parser into undefined behaviour (an
// unreachable point, an assertion): a one-line refusal like any other.
TEST_F(FolderLoad, InputsThatTripTheParserAreRefusedOnOneLine) {
    // The bytes D0 87 form one valid character and stay as they are; B9 and B4 stand alone and are
    // shown as hex. Both messages stop after 60 bytes of the line, counted before that escaping.
    const std::pair<const char*, std::string> cases[] = {
        {"toml-unreachable.toml", "line 9, column 9: not valid TOML (a non-ASCII character outside a string or comment): "
                                  "model = \xD0\x87\\xB9\\xB4          # BIOS model byte: 0xFC AT controller,"},
        {"toml-assert.toml", "line 12, column 1: not valid TOML (a table header without a key): "
                             "[[              # drive C (80h); a drive without a table is "},
    };
    // The inputs are read from the source tree as raw bytes, as one of them is not valid UTF-8.
    for (const auto& [name, text] : cases)
        EXPECT_EQ(fault(read_file(fs::path(PCMAINT_SOURCE_DIR) / "tests/folder/toml_inputs" / name)), text) << name;
}

TEST_F(FolderLoad, EveryFileStaysInsideTheFolder) {
    // A second folder, the place that the links below must not be allowed to reach.
    TempDir outside;
    fs::create_directory_symlink(outside.path(), dir.path() / "out");
    // The target does not exist, so the loader has to judge where the link points without relying
    // on the file being there.
    fs::create_symlink(outside.path() / "img", dir.path() / "dangling.img");
    // A relative link is resolved from the folder that holds it. With both temporary folders under
    // one parent, this one climbs out of the machine's folder and into `outside`.
    fs::create_symlink("../" + outside.path().filename().string(), dir.path() / "up");
    fs::create_directories(dir.path() / "sub");
    // Also points to a file that does not exist, but one inside the folder, so it is the link that
    // must be accepted.
    fs::create_symlink("sub/real.img", dir.path() / "inside.img");
    // The first field is the image name here, not a whole file. The cases cover the ways out
    // (absolute path, .., links), names that are no file of their own (empty, the folder itself),
    // and names already taken by the machine's other files.
    const FaultCase cases[] = {
        {"/tmp/c.img", "'disk.c.image' (\"/tmp/c.img\") is an absolute path"},
        {"../c.img", "'disk.c.image' (\"../c.img\") leaves the folder (\"..\")"},
        {"sub/../../c.img", "'disk.c.image' (\"sub/../../c.img\") leaves the folder (\"..\")"},
        {"out/c.img", "'disk.c.image' (\"out/c.img\") leads out of the folder through a link"},
        {"dangling.img", "'disk.c.image' (\"dangling.img\") leads out of the folder through a link"},
        {"up/c.img", "'disk.c.image' (\"up/c.img\") leads out of the folder through a link"},
        {"", "'disk.c.image' (\"\") is empty"},
        {".", "'disk.c.image' (\".\") is the folder itself"},
        {"cmos.bin", "'disk.c.image' (\"cmos.bin\") names the same file as the folder's cmos.bin"},
        {"machine.toml", "'disk.c.image' (\"machine.toml\") names the same file as the folder's machine.toml"},
        {"printer.txt", "'disk.c.image' (\"printer.txt\") names the same file as printer.output"},
        {"machine.lock", "'disk.c.image' (\"machine.lock\") names the same file as the folder's machine.lock"},
        {"clock-offset", "'disk.c.image' (\"clock-offset\") names the same file as the folder's clock-offset"},
        // The names the machine writes its temporaries to are its own too.
        {"clock-offset.new", "'disk.c.image' (\"clock-offset.new\") has the form of the machine's temporary files"},
        {"cmos.bin.new-12", "'disk.c.image' (\"cmos.bin.new-12\") has the form of the machine's temporary files"},
        {"sub/x.img.new-3", "'disk.c.image' (\"sub/x.img.new-3\") has the form of the machine's temporary files"},
    };
    for (const FaultCase& c : cases) {
        std::string f = fault(std::string("[disk.c]\nimage = \"") + c.toml +
                              "\"\ncylinders = 615\nheads = 4\nsectors = 17\n");
        // Compares just the start of the message: the one about temporary files goes on with the
        // list of forms, which is checked in full further down.
        EXPECT_EQ(f.substr(0, std::string(c.fault).size()), c.fault) << c.toml;
    }
    // The TOML escape puts a NUL into the name, which would end it early as a C string. One
    // cylinder is out of range as well, so this passes only if the path is judged before the
    // geometry.
    EXPECT_EQ(fault("[disk.c]\nimage = \"c\\u0000.img\"\ncylinders = 1\nheads = 1\nsectors = 1\n"),
              "'disk.c.image' (\"c\\x00.img\") holds a control character");
    // A link that stays inside is followed.
    machine::MachineConfig c = load("[disk.c]\nimage = \"inside.img\"\ncylinders = 615\nheads = 4\nsectors = 17\n");
    // The config holds the file the link leads to, not the link's own name.
    EXPECT_EQ(c.disks[0]->image, dir.path() / "sub/real.img");
    // The printer output and the second drive obey the same rule.
    EXPECT_EQ(fault("[printer]\noutput = \"disk-c.img.new-7\"\n"),
              "'printer.output' (\"disk-c.img.new-7\") has the form of the machine's temporary files (NAME.new, "
              "NAME.new-N)");
    // Names that only look alike stay the owner's.
    EXPECT_NO_THROW(load("[printer]\noutput = \"news.txt\"\n[disk.c]\nimage = \"c.new-x\"\ncylinders = 615\nheads = 4\nsectors = 17\n"));
    EXPECT_EQ(fault("[printer]\noutput = \"out/p.txt\"\n"),
              "'printer.output' (\"out/p.txt\") leads out of the folder through a link");
    // The second drive's single cylinder is a fault too; the message expected here requires that
    // the clash of the images is found first.
    EXPECT_EQ(fault(std::string(geometry) + "[disk.d]\nimage = \"disk-c.img\"\ncylinders = 1\nheads = 1\nsectors = 1\n"),
              "'disk.d.image' (\"disk-c.img\") names the same file as disk.c.image");
}

TEST_F(FolderLoad, TheFolderOwnFilesMayNotLeadOut) {
    TempDir outside;
    // The target exists and has the full 64 bytes, which leaves the link as the one thing to
    // object to.
    write_file(outside.path() / "cmos.bin", std::string(64, '\0'));
    fs::create_symlink(outside.path() / "cmos.bin", dir.path() / "cmos.bin");
    // An empty machine.toml names no files at all, so the folder's own files must be checked
    // regardless of what the text says.
    EXPECT_EQ(fault(""), "'the folder's cmos.bin' (\"cmos.bin\") leads out of the folder through a link");
}

TEST_F(FolderLoad, AFolderThatDoesNotLoadIsLeftAsItWas) {
    // A one-byte cmos.bin, which a loader that repaired or replaced files before checking the
    // config would change.
    write_file(dir.path() / "cmos.bin", "x");
    write_file(dir.path() / "machine.toml", "[disk.c]\ncylinders = 2000\nheads = 4\nsectors = 17\n");
    auto before = listing(dir.path());
    // Called directly, not through `load`, which would write machine.toml again between the two
    // listings.
    EXPECT_THROW(folder::load_folder(dir.path()), machine::LoadError);
    EXPECT_EQ(listing(dir.path()), before);
}

TEST_F(FolderLoad, AMissingFileIsNamed) {
    try {
        // The fixture's helpers would create machine.toml first, so the loader is called without
        // them.
        folder::load_folder(dir.path());
        FAIL();
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.kind, machine::LoadError::missing);
        EXPECT_EQ(e.file, dir.path() / "machine.toml");
        EXPECT_EQ(e.fault, "missing");
    }
    try {
        folder::load_folder(dir.path() / "nowhere");
        FAIL();
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.kind, machine::LoadError::missing);
        // With the folder itself absent, the error names the folder and not the machine.toml that
        // would be in it.
        EXPECT_EQ(e.file, dir.path() / "nowhere");
        EXPECT_EQ(e.fault, "missing");
    }
}

// A machine.toml that is no plain file (a folder, a pipe) is refused, not
// read as an empty machine or waited on.
TEST_F(FolderLoad, AMachineTomlThatIsNoFileIsRefused) {
    const fs::path toml = dir.path() / "machine.toml";
    fs::create_directory(toml);
    try {
        folder::load_folder(dir.path());
        FAIL() << "a folder named machine.toml loaded";
    } catch (const machine::LoadError& e) {
        // The kind is `damaged`, not `bad_config`: the trouble lies with the file itself, before
        // there is a text to parse.
        EXPECT_EQ(e.kind, machine::LoadError::damaged);
        EXPECT_EQ(e.file, toml);
        EXPECT_EQ(e.fault, "is not a file");
    }
    // The name must be free again, as mkfifo fails on a path that exists.
    fs::remove(toml);
    // Opening a pipe for reading normally waits for a writer, and there is none here. A loader
    // that opened it without looking at its type first would hang the test.
    ASSERT_EQ(::mkfifo(toml.c_str(), 0600), 0);
    try {
        folder::load_folder(dir.path());
        FAIL() << "a pipe named machine.toml loaded";
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.fault, "is not a file");
    }
}

TEST_F(FolderLoad, AFileNamedAsTheFolderIsNoFolder) {
    write_file(dir.path() / "pc", "x");
    try {
        folder::load_folder(dir.path() / "pc");
        FAIL();
    } catch (const machine::LoadError& e) {
        // A path that exists but is no folder counts as `damaged`, while a path that does not
        // exist counts as `missing`.
        EXPECT_EQ(e.kind, machine::LoadError::damaged);
        EXPECT_EQ(e.file, dir.path() / "pc");
        EXPECT_EQ(e.fault, "is not a folder");
    }
}

TEST_F(FolderLoad, WrittenTomlLoadsBackAsTheSameMachine) {
    fs::create_directories(dir.path() / "out");
    fs::create_directories(dir.path() / "drives");
    machine::MachineConfig a = load(full_toml);
    // Writes over the file that `a` came from, in the same folder, so the absolute paths of both
    // configs can be compared directly. A key that machine_toml_text dropped would return as its
    // default and differ from full_toml's value.
    machine::MachineConfig b = load(folder::machine_toml_text(a));
    EXPECT_EQ(b.model, a.model);
    EXPECT_EQ(b.rom_byte, a.rom_byte);
    EXPECT_EQ(b.cpu_mhz, a.cpu_mhz);
    EXPECT_EQ(b.video, a.video);
    EXPECT_EQ(b.fpu_kind, a.fpu_kind);
    EXPECT_EQ(b.fpu_fault, a.fpu_fault);
    EXPECT_EQ(b.fpu_switch, a.fpu_switch);
    EXPECT_EQ(b.printer_output, a.printer_output);
    // The name carries the mode and the count together, so one comparison covers both, against the
    // text that stands in full_toml.
    EXPECT_EQ(machine::printer_state_name(b.printer_state), "fails-after:100");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(b.disks[i]);
        EXPECT_EQ(b.disks[i]->image, a.disks[i]->image);
        EXPECT_EQ(b.disks[i]->cylinders, a.disks[i]->cylinders);
        EXPECT_EQ(b.disks[i]->heads, a.disks[i]->heads);
        EXPECT_EQ(b.disks[i]->sectors, a.disks[i]->sectors);
        // Compares optionals: for drive C both must be empty. Writing out the derived 304 would
        // break this, although the reported cylinder would stay the same.
        EXPECT_EQ(b.disks[i]->highest_cylinder, a.disks[i]->highest_cylinder);
        // The loop below indexes both lists by the length of the first, so a difference in length
        // has to end the test here.
        ASSERT_EQ(b.disks[i]->defects.size(), a.disks[i]->defects.size());
        for (size_t k = 0; k < a.disks[i]->defects.size(); ++k) {
            const auto &x = a.disks[i]->defects[k], &y = b.disks[i]->defects[k];
            EXPECT_EQ(std::tie(x.cylinder, x.head, x.sector, x.op, x.status, x.times),
                      std::tie(y.cylinder, y.head, y.sector, y.op, y.status, y.times));
        }
    }
}

}  // namespace
