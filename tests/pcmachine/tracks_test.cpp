// pcmachine tracks: the list, the JSON object and the picture of a drive's
// surface, checked against diskprep's own Surface Analysis on the same
// folder.
#include <expat.h>
#include <png.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "machine/disk_files.h"
#include "tests/diskprep/disk_ops_scenario.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace testsupport;
using diskprep_scenario::defect;
using diskprep_scenario::row_text;
using machine::DefectOp;
using machine::TrackRecord;
namespace fs = std::filesystem;

ProcessResult pcmachine(const std::vector<std::string>& args) {
    return run_process(built_file("tools/pcmachine/pcmachine"), args);
}

// The command name and the folder go in front of whatever options the caller gives, so the options
// come last on the command line. Tests that need another order, or no folder at all, call
// pcmachine directly.
ProcessResult tracks(const fs::path& dir, std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"tracks", dir.string()});
    return pcmachine(more);
}

// Rewrites drive C's track store with the records `shape` gives, starting
// from the folder's own.
void reshape_store(const TempMachine& tm, const std::function<void(uint16_t c, uint8_t h, TrackRecord&)>& shape,
                   int drive = 0) {
    // The drive's entry is dereferenced unchecked, so the machine must have that drive: index 0 is
    // drive C, 1 is drive D.
    const machine::DriveSpec d = *tm.config().disks[drive];
    const machine::DiskGeometry g{d.cylinders, d.heads, d.sectors};
    // The whole store is held in memory before the file is removed below, because the new store is
    // filled from these same records.
    machine::TrackRecords records = machine::read_track_store(d.track_store, g);
    // Records lie head by head within each cylinder, so with 4 heads record 81 is cylinder 20 head
    // 1. The shape function may change a record in place or leave it as it is.
    for (uint32_t i = 0; i < records.size(); ++i) shape(uint16_t(i / g.heads), uint8_t(i % g.heads), records[i]);
    fs::remove(d.track_store);
    machine::create_track_store(d.track_store, g, [&](uint32_t i) { return records[i]; });
}

// Works on its own copy and finds the ID by its sector number, not by its place in the array,
// since an interleaved track does not hold its IDs in number order. A number that no ID carries
// leaves the track unchanged.
TrackRecord with_flag_on(TrackRecord t, int sector) {
    for (int i = 0; i < t.count; ++i)
        if (t.ids[i].number == sector) t.ids[i].flag = machine::bad_sector_flag;
    return t;
}

// 306 x 4 x 17 on the AT, interleave 3, with one track of every kind.
MachineOptions every_state() {
    // 306 cylinders of 4 heads give the 1224 tracks that the expected totals below add up to.
    MachineOptions o = diskprep_scenario::small_drive(0xFC, 306, 4);
    o.c->marked_bad = {{10, 1}, {100, 2}};
    // The arguments after the operation are the status, the number of attempts that fail in each
    // run, and the sector. Left out or 0, the attempts mean every one and the sector means the
    // whole track, as the expected list shows with "always" and "whole track".
    o.c->defects = {
        defect(20, 2, DefectOp::read, 0x10),           // unreadable
        defect(30, 3, DefectOp::format, 0x20),         // reads good
        defect(70, 3, DefectOp::read, 0x10, 4),        // good on the fifth read
        defect(80, 0, DefectOp::read, 0x10, 5),        // fails all five
        defect(90, 1, DefectOp::read, 0x0A, 0, 17),    // the bad-flag status: counted bad
        defect(100, 2, DefectOp::read, 0x10),          // under a mark: the mark is found first
        defect(0, 0, DefectOp::recalibrate, 0x20, 1),  // names no track
    };
    return o;
}

// Adds the odd track records to those that every_state() already makes with marks and defects.
// Each branch changes a single track, on a cylinder that every_state() leaves alone, so no two
// cases mix. The one intended overlap, a mark over a defect, is at cylinder 100 head 2.
void shape_every_state(uint16_t c, uint8_t h, TrackRecord& t) {
    // One flagged sector out of 17 is enough: the track is expected as "marked bad" and Surface
    // Analysis counts it as bad, just like a track flagged whole.
    if (c == 11 && h == 0) t = with_flag_on(t, 5);
    // An empty record stands for an unformatted track. With the format-unknown track on the next
    // line it makes up the two tracks without known IDs, hence 1222 of 1224 in the summaries.
    if (c == 40 && h == 0) t = TrackRecord{};
    if (c == 45 && h == 1) t = machine::interleaved_track(17, 1, 0, machine::TrackKind::format_unknown);
    if (c == 50 && h == 1) t = machine::interleaved_track(17, 2, 0);
    // This one change has two effects: no ID is left for sector 9, so reads of the track fail with
    // status 04h, and the order of the numbers fits no interleave, so it is reported as irregular.
    if (c == 60 && h == 2)  // sector 9's ID numbered 8 again
        for (int i = 0; i < t.count; ++i)
            if (t.ids[i].number == 9) t.ids[i].number = 8;
}

// Each test gets a machine folder of its own. The folder must exist before its track store can be
// reshaped, which holds because tm is built with the fixture, ahead of SetUp.
struct EveryState : ::testing::Test {
    TempMachine tm{every_state()};
    void SetUp() override { reshape_store(tm, shape_every_state); }
};

TEST_F(EveryState, TheListNamesEachTrackThatIsNotPlainGoodWithWhatItsReadsGive) {
    ProcessResult r = tracks(tm.dir());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The list runs in cylinder order between a heading and the summaries. Bad are 10/1, 11/0,
    // 90/1 and 100/2; unreadable are 20/2, 40/0, 60/2 and 80/0; the other 1216 of 1224 count as
    // good, among them 70/3, whose fifth read succeeds. The interleave line splits the 1222 tracks
    // with IDs into 1220, 1 and 1.
    EXPECT_EQ(r.out,
              "Drive C: 306 cylinders x 4 heads x 17 sectors, 1224 tracks, AT controller\n"
              "cylinder 10 head 1: marked bad: sectors 1-17 flagged; Surface Analysis: bad (status 0Ah)\n"
              "cylinder 11 head 0: marked bad: sector 5 flagged; Surface Analysis: bad (status 0Ah)\n"
              "cylinder 20 head 2: read defect: whole track, status 10h, always; Surface Analysis: unreadable "
              "(status 10h)\n"
              "cylinder 30 head 3: format defect: whole track, status 20h, always; Surface Analysis: good\n"
              "cylinder 40 head 0: unformatted; Surface Analysis: unreadable (status 04h)\n"
              "cylinder 45 head 1: format unknown; Surface Analysis: good\n"
              "cylinder 50 head 1: interleave 2 (most tracks 3); Surface Analysis: good\n"
              "cylinder 60 head 2: sector 9 missing; interleave irregular (most tracks 3); Surface Analysis: "
              "unreadable (status 04h)\n"
              "cylinder 70 head 3: read defect: whole track, status 10h, the first 4 attempts of each run; "
              "Surface Analysis: good after 4 failed reads\n"
              "cylinder 80 head 0: read defect: whole track, status 10h, the first 5 attempts of each run; "
              "Surface Analysis: unreadable (status 10h)\n"
              "cylinder 90 head 1: read defect: sector 17, status 0Ah, always; Surface Analysis: bad (status 0Ah)\n"
              "cylinder 100 head 2: marked bad: sectors 1-17 flagged; read defect: whole track, status 10h, always; "
              "Surface Analysis: bad (status 0Ah)\n"
              "drive: recalibrate defect: status 20h, the first 1 attempt of each run\n"
              "Surface Analysis: BAD TRACK(S) 4, UNREADABLE TRACK(S) 4, GOOD TRACKS 1216\n"
              "Interleave of most tracks: 3 (1220 of 1222 tracks with IDs; also 2: 1 track, irregular: 1 track)\n");
}

TEST_F(EveryState, TheJsonObjectCarriesTheSameTracksAndSummary) {
    ProcessResult r = tracks(tm.dir(), {"--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> got = lines(r.out);
    // Two opening lines, one line for each of the 12 tracks that are not plain good, then the
    // drive defects and the summary. Track entries therefore start at index 2, in the order of the
    // list: 10/1 is got[2] and 100/2 is got[13].
    ASSERT_EQ(got.size(), 16u) << r.out;
    EXPECT_EQ(got[0], R"({"drive":"C","cylinders":306,"heads":4,"sectors":17,"controller":"AT",)");
    EXPECT_EQ(got[1], R"("tracks":[)");
    // Statuses are decimal here where the list has hex, so 10 is the list's 0Ah. All five reads of
    // the track failed.
    EXPECT_EQ(got[3],
              R"({"cylinder":11,"head":0,"state":"marked bad","kind":"formatted","flagged_sectors":[5],)"
              R"("missing_sectors":[],"interleave":3,"odd_interleave":false,"defects":[],)"
              R"("surface_analysis":{"result":"bad","status":10,"failed_reads":5}},)");
    // With unknown IDs there is no interleave to name, so it is null and is not held to be odd,
    // although it differs from the drive's 3.
    EXPECT_EQ(got[7],
              R"({"cylinder":45,"head":1,"state":"format unknown","kind":"format unknown","flagged_sectors":[],)"
              R"("missing_sectors":[],"interleave":null,"odd_interleave":false,"defects":[],)"
              R"("surface_analysis":{"result":"good","status":0,"failed_reads":0}},)");
    EXPECT_EQ(got[9],
              R"({"cylinder":60,"head":2,"state":"odd interleave","kind":"formatted","flagged_sectors":[],)"
              R"("missing_sectors":[9],"interleave":"irregular","odd_interleave":true,"defects":[],)"
              R"("surface_analysis":{"result":"unreadable","status":4,"failed_reads":5}},)");
    // A good result still carries the status of the reads that failed before it: 16 is 10h, met
    // four times before the fifth read succeeded.
    EXPECT_EQ(got[10],
              R"({"cylinder":70,"head":3,"state":"read defect","kind":"formatted","flagged_sectors":[],)"
              R"("missing_sectors":[],"interleave":3,"odd_interleave":false,)"
              R"("defects":[{"op":"read","sector":0,"status":16,"times":4}],)"
              R"("surface_analysis":{"result":"good","status":16,"failed_reads":4}},)");
    EXPECT_EQ(got[6],
              R"({"cylinder":40,"head":0,"state":"unformatted","kind":"unformatted","flagged_sectors":[],)"
              R"("missing_sectors":[],"interleave":null,"odd_interleave":false,"defects":[],)"
              R"("surface_analysis":{"result":"unreadable","status":4,"failed_reads":5}},)");
    EXPECT_EQ(got[14], R"("drive_defects":[{"op":"recalibrate","sector":0,"status":32,"times":1}],)");
    // Here each track counts under one state, the first that holds, so the states add up to 1224:
    // 1212 + 3 + 4 + 1 + 1 + 1 + 2. Track 100/2 is counted as marked bad, which leaves 4 read
    // defects where the picture's legend has 5.
    EXPECT_EQ(got[15],
              R"("summary":{"tracks":1224,"with_ids":1222,"states":{"good":1212,"marked bad":3,"read defect":4,)"
              R"("format defect":1,"unformatted":1,"format unknown":1,"odd interleave":2},)"
              R"("surface_analysis":{"outcome":"completed","bad":4,"unreadable":4,"good":1216,"sectors_per_read":17},)"
              R"("interleave":3,"interleaves":[{"interleave":3,"tracks":1220},{"interleave":2,"tracks":1},)"
              R"({"interleave":"irregular","tracks":1}]}})");
}

// The picture, parsed: every cell a <rect id="tC-H">, its fill its own or
// its group's.
struct Svg {
    std::string root;
    std::map<std::string, std::string> cell_fill;
    // Holds an entry just for cells with a title inside them, so a missing key means a cell
    // without a tooltip.
    std::map<std::string, std::string> cell_title;
    // The title that is a direct child of the root element, as opposed to a cell's tooltip.
    std::string title;
    std::vector<std::string> texts;
};

// What the expat handlers share. Expat calls plain functions, which cannot capture anything, so
// this reaches them through the parser's user data pointer.
struct SvgParse {
    Svg svg;
    std::vector<std::string> fills;  // inherited fill, one per open element
    // Characters read since the latest start tag.
    std::string text;
    // The id of the cell whose rect is still open, empty outside one. It ties a title to the cell
    // around it.
    std::string open_cell;
    bool in_title = false;
};

// Collects the cells, titles and texts in one pass over the document. When the XML is not well
// formed, the message goes to *error and the result holds what was read up to that point.
// Otherwise *error is not touched, so callers pass an empty string and check that it stayed empty.
Svg parse_svg(const std::string& xml, std::string* error) {
    SvgParse p;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
            auto& p = *static_cast<SvgParse*>(data);
            std::map<std::string, std::string> a;
            // Expat passes the attributes as one array of alternating names and values, ended by a
            // null pointer.
            for (int i = 0; attrs[i]; i += 2) a[attrs[i]] = attrs[i + 1];
            if (p.svg.root.empty()) p.svg.root = name;
            // An element takes its own fill if it has one, else that of its parent. A rect without
            // a fill inside a group with fill "#c8e6c9" is thus recorded with "#c8e6c9".
            std::string fill = p.fills.empty() ? "" : p.fills.back();
            if (a.count("fill")) fill = a["fill"];
            // Pushed for every element, with or without a fill, because the end handler pops one
            // entry for every element.
            p.fills.push_back(fill);
            // Starting afresh at each start tag keeps earlier text and the white space between
            // elements out of the next title or text.
            p.text.clear();
            const std::string n = name;
            // Rects without an id, such as any used for decoration, are not cells and stay out of
            // the count.
            if (n == "rect" && a.count("id")) {
                p.svg.cell_fill[a["id"]] = fill;
                p.open_cell = a["id"];
            }
        },
        [](void* data, const XML_Char* name) {
            auto& p = *static_cast<SvgParse*>(data);
            // The pop comes before the tests below, so the size now counts the elements around the
            // one just closed. A size of 1 leaves just the root, which is how the picture's own
            // title is told from a tooltip.
            p.fills.pop_back();
            const std::string n = name;
            if (n == "title" && !p.open_cell.empty()) p.svg.cell_title[p.open_cell] = p.text;
            if (n == "title" && p.fills.size() == 1) p.svg.title = p.text;
            if (n == "text") p.svg.texts.push_back(p.text);
            if (n == "rect") p.open_cell.clear();
        });
    // Expat may hand over one run of text in several pieces, so the pieces are appended rather
    // than assigned.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
        static_cast<SvgParse*>(data)->text.append(s, size_t(len));
    });
    // The final 1 says that this is the whole document, which makes expat report elements left
    // open at the end as an error too.
    if (XML_Parse(parser, xml.data(), int(xml.size()), 1) == XML_STATUS_ERROR)
        *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser));
    // Freed after the error text and line number have been taken from the parser.
    XML_ParserFree(parser);
    return p.svg;
}

// The expected fill of each state, keyed by the state's name in the JSON. The values are in lower
// case, as both the parsed picture and Png::pixel() are compared with them as strings.
const std::map<std::string, std::string> colour = {
    {"good", "#c8e6c9"},          {"marked bad", "#000000"},  {"read defect", "#d55e00"},
    {"format defect", "#cc79a7"}, {"unformatted", "#999999"}, {"format unknown", "#f0e442"},
    {"odd interleave", "#0072b2"},
};

TEST_F(EveryState, ThePictureIsWellFormedAndEachKnownCellHasItsStatesColour) {
    const fs::path file = tm.dir() / "surface.svg";
    ProcessResult r = tracks(tm.dir(), {"--format", "svg", "--output", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string error;
    Svg svg = parse_svg(read_file(file), &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(svg.root, "svg");
    // The map is keyed by id, so 1224 entries mean that many different ids. Two cells with the
    // same id would make the count fall short.
    EXPECT_EQ(svg.cell_fill.size(), 1224u);
    EXPECT_EQ(svg.title, "Drive C: 306 cylinders x 4 heads x 17 sectors, 1224 tracks, AT controller");

    // Covers the first and last track of the drive and at least one track of each state. Track
    // 100/2 has both a mark and a read defect, and its fill is that of the mark.
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"t0-0", "good"},          {"t305-3", "good"},         {"t10-1", "marked bad"},
        {"t11-0", "marked bad"},   {"t100-2", "marked bad"},   {"t20-2", "read defect"},
        {"t70-3", "read defect"},  {"t80-0", "read defect"},   {"t90-1", "read defect"},
        {"t30-3", "format defect"}, {"t40-0", "unformatted"},  {"t50-1", "odd interleave"},
        {"t60-2", "odd interleave"}, {"t50-0", "good"},       {"t45-1", "format unknown"},
    };
    for (const auto& [id, state] : cells) EXPECT_EQ(svg.cell_fill[id], colour.at(state)) << id << " " << state;
    EXPECT_EQ(svg.cell_title["t50-1"], "cylinder 50 head 1: interleave 2 (most tracks 3); Surface Analysis: good");
    EXPECT_EQ(svg.cell_title.count("t50-0"), 0u) << "plain good cells carry no tooltip";

    // The legend names every state with the tracks in which it holds: the
    // marked track with a read defect under both.
    for (const char* want : {"good (1212)", "marked bad (3)", "read defect (5)", "format defect (1)",
                             "unformatted (1)", "format unknown (1)", "odd interleave (2)"})
        EXPECT_NE(std::find(svg.texts.begin(), svg.texts.end(), want), svg.texts.end()) << want;
    EXPECT_NE(std::find(svg.texts.begin(), svg.texts.end(),
                        "Tracks in which each holds (a cell shows the first that holds, the next in its lower half):"),
              svg.texts.end());
}

// Writes a status the way the list does, two upper-case digits and an h: 10 becomes "0Ah". The
// mask keeps it to two digits even for a negative or larger value, so the buffer is large enough.
std::string hex2(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02Xh", v & 0xFF);
    return b;
}

// What diskprep's Surface Analysis shows on a folder, as the list's
// summary line says it.
std::string diskprep_surface_line(TempMachine& tm, char drive, std::string* last_read = nullptr) {
    // Types the menu choice, the drive letter and the confirmation, then takes the snapshot from
    // which the counts are read.
    diskprep_scenario::DiskRun run =
        diskprep_scenario::run_diskprep(tm, std::string("2<Enter>") + drive + "<Enter>y<Enter><snap>");
    const host::Snapshot& s = run.result.snaps.at(0);
    // The recorded calls give the place and status of the last read, which is where a scan that
    // meets a hard error stops.
    std::vector<diskprep_scenario::DiskCall> reads = diskprep_scenario::calls_of(run.calls, 0x02);
    std::string last;
    // Callers may leave the pointer out. It is then aimed at a local string, since the lines below
    // write and read through it.
    if (!last_read) last_read = &last;
    if (!reads.empty())
        *last_read = "cylinder " + std::to_string(reads.back().cylinder()) + " head " +
                     std::to_string(reads.back().head()) + " (status " + hex2(reads.back().status) + ")";
    // A hard error leaves no counts on the screen, so the line is made from the last read call
    // instead.
    if (row_text(s, 0) == "SURFACE ANALYSIS HARD READ ERROR")
        return "Surface Analysis: SURFACE ANALYSIS HARD READ ERROR at " + *last_read + ", no counts shown";
    // The figure starts at column 29 of its row. A row with less text than that makes substr
    // throw, which fails the test.
    auto count = [&](int row) { return row_text(s, row).substr(29); };
    return "Surface Analysis: BAD TRACK(S) " + count(2) + ", UNREADABLE TRACK(S) " + count(3) + ", GOOD TRACKS " +
           count(4);
}

// Track lines begin with "cylinder" and hold "Surface Analysis:" further on, so matching the start
// of the line finds the summary alone. If there is none, the whole output is returned and shows up
// in the failed comparison. The check is an EXPECT because ASSERT needs a function that returns
// void.
std::string tracks_surface_line(const fs::path& dir, char drive) {
    ProcessResult r = tracks(dir, {"--drive", std::string(1, drive)});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line : lines(r.out))
        if (line.starts_with("Surface Analysis: ")) return line;
    return "(no summary line) " + r.out;
}

struct Folder {
    const char* what;
    MachineOptions options;
    // May be empty, in which case the track store is left as the machine was made.
    std::function<void(uint16_t, uint8_t, TrackRecord&)> shape;
    // In lower case, for both the --drive option and the keys typed into diskprep. A 'd' also
    // picks the store to reshape.
    char drive = 'c';
};

// The order matters: the test below pairs these folders by position with its list of expected
// lines.
std::vector<Folder> folders() {
    std::vector<Folder> v;
    v.push_back({"AT drive with one track of every kind", every_state(), shape_every_state});

    // 40 cylinders of 3 heads are 120 tracks. The mark on 5/1 and status 0Bh on 8/0 make 2 bad,
    // and 7/2 fails all five reads and is unreadable. 9/1 recovers on the fifth read and the
    // format defect on 12/0 does not hinder reading, so 117 are good.
    MachineOptions xt = diskprep_scenario::small_drive(0xFE, 40, 3);
    xt.c->marked_bad = {{5, 1}};  // marked whole: 0Bh, the XT's bad-flag status
    xt.c->defects = {defect(7, 2, DefectOp::read, 0x10, 5), defect(8, 0, DefectOp::read, 0x0B, 0, 3),
                     defect(9, 1, DefectOp::read, 0x10, 4), defect(12, 0, DefectOp::format, 0x20)};
    v.push_back({"XT drive: marks, defects at and below the five reads", xt, nullptr});

    // The scan walks down from the top cylinder: 20/0 is met before 3/1.
    MachineOptions hard = diskprep_scenario::small_drive(0xFC, 30, 2);
    // A single failure is enough to end the scan: 20/0 fails one attempt, and if the scan tried
    // again as it does for status 10h, the track would come out good.
    hard.c->defects = {defect(3, 1, DefectOp::read, 0x40, 2), defect(20, 0, DefectOp::read, 0x80, 1)};
    v.push_back({"AT drive with hard statuses", hard, nullptr});

    // The same empty record is merely counted as unreadable on the AT, with status 04h. On the XT
    // its status is 40h, which ends the scan without counts.
    MachineOptions xt_unformatted = diskprep_scenario::small_drive(0xFE, 25, 2);
    v.push_back({"XT drive with an unformatted track (40h)", xt_unformatted,
                 [](uint16_t c, uint8_t h, TrackRecord& t) {
                     if (c == 10 && h == 1) t = TrackRecord{};
                 }});

    // diskprep reads drive D with its own sectors per track.
    MachineOptions d = diskprep_scenario::small_drive(0xFC, 10, 2);
    testsupport::DriveOptions dd;
    dd.cylinders = 20;
    dd.heads = 2;
    dd.sectors = 26;
    // Sector 20 lies beyond the 17 sectors of drive C, so this defect is met just when the scan
    // uses drive D's own 26. Of 40 tracks, one is marked and two are unreadable, which leaves 37.
    dd.defects = {defect(5, 1, DefectOp::read, 0x10, 0, 20), defect(6, 0, DefectOp::read, 0x10, 0, 3)};
    dd.marked_bad = {{2, 0}};
    d.d = dd;
    v.push_back({"drive D with more sectors than drive C", d, nullptr, 'd'});
    return v;
}

// Each folder's summary as expected, and as diskprep shows it.
TEST(TracksAgainstDiskprep, TheSummaryShowsTheCountsOfDiskprepsSurfaceAnalysis) {
    const std::vector<std::string> want = {
        "Surface Analysis: BAD TRACK(S) 4, UNREADABLE TRACK(S) 4, GOOD TRACKS 1216",
        "Surface Analysis: BAD TRACK(S) 2, UNREADABLE TRACK(S) 1, GOOD TRACKS 117",
        "Surface Analysis: SURFACE ANALYSIS HARD READ ERROR at cylinder 20 head 0 (status 80h), no counts shown",
        "Surface Analysis: SURFACE ANALYSIS HARD READ ERROR at cylinder 10 head 1 (status 40h), no counts shown",
        "Surface Analysis: BAD TRACK(S) 1, UNREADABLE TRACK(S) 2, GOOD TRACKS 37",
    };
    std::vector<Folder> all = folders();
    // Keeps want[i] within bounds and catches a folder added without its expected line.
    ASSERT_EQ(all.size(), want.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what);
        TempMachine tm(all[i].options);
        // The comparison turns into the drive index, 1 for drive D and 0 for drive C.
        if (all[i].shape) reshape_store(tm, all[i].shape, all[i].drive == 'd');
        const std::string ours = tracks_surface_line(tm.dir(), all[i].drive);
        // The written-out line pins down the value, and the comparison after it ties that value to
        // diskprep. With the second alone, both programs could be wrong in the same way unnoticed.
        EXPECT_EQ(ours, want[i]);
        EXPECT_EQ(ours, diskprep_surface_line(tm, all[i].drive));
    }
}

}  // namespace

namespace {

// 615 cylinders of 4 heads are 2460 tracks, less one bad and one unreadable. The read-only test
// expects this same text.
const std::string default_list =
    "Drive C: 615 cylinders x 4 heads x 17 sectors, 2460 tracks, AT controller\n"
    "cylinder 100 head 2: read defect: whole track, status 10h, always; Surface Analysis: unreadable (status 10h)\n"
    "cylinder 300 head 1: marked bad: sectors 1-17 flagged; Surface Analysis: bad (status 0Ah)\n"
    "Surface Analysis: BAD TRACK(S) 1, UNREADABLE TRACK(S) 1, GOOD TRACKS 2458\n"
    "Interleave of most tracks: 3 (2460 of 2460 tracks with IDs)\n";

TEST(Tracks, TheDefaultMachinesDriveCHasOneMarkedAndOneUnreadableTrack) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    ProcessResult r = tracks(tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, default_list);
    // Naming the drive and the format gives the same output as leaving them out, so drive C and
    // text are the defaults. The letter is accepted in lower case.
    EXPECT_EQ(tracks(tmp.path(), {"--drive", "c", "--format", "text"}).out, default_list);
}

// A folder nobody may write to: run as another user where the test runs
// as root, whom permission bits do not stop.
TEST(Tracks, AReadOnlyFolderServesAndIsLeftAsItWas) {
    TempDir tmp;
    // A folder below the temporary one, so that the copy of the program can lie beside it without
    // showing up in listing(dir).
    const fs::path dir = tmp.path() / "pc";
    ASSERT_EQ(pcmachine({"create", dir.string()}).status, 0);
    const auto before = listing(dir);
    // Lets another user pass through the temporary folder to reach the machine and the program
    // copy.
    fs::permissions(tmp.path(), fs::perms(0755));
    for (const auto& e : fs::directory_iterator(dir)) fs::permissions(e.path(), fs::perms(0444));
    // Without write permission on the folder no file can be created or removed in it, just as the
    // files themselves cannot be written.
    fs::permissions(dir, fs::perms(0555));

    std::string program = built_file("tools/pcmachine/pcmachine");
    std::vector<std::string> args = {"tracks", dir.string()};
    if (::geteuid() == 0) {
        // A copy the other user can reach, wherever the build lies.
        const fs::path copy = tmp.path() / "pcmachine";
        fs::copy_file(program, copy);
        fs::permissions(copy, fs::perms(0755));
        program = copy.string();
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to drop root";
        const std::vector<std::string> as_nobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        // Tries the change of user on a small shell test first, with the program as $0 and the
        // configuration as $1. A system where that user cannot reach them then skips the test
        // instead of failing it.
        std::vector<std::string> probe = as_nobody;
        probe.insert(probe.end(), {"/bin/sh", "-c", "test -x \"$0\" && test -r \"$1\"", program,
                                   (dir / "machine.toml").string()});
        if (run_process("/usr/bin/setpriv", probe).status != 0)
            GTEST_SKIP() << "the other user cannot reach the temporary folder";
        // Both inserts go to the front, so the later one ends up first: the setpriv options, then
        // the program copy, then "tracks" and the folder.
        args.insert(args.begin(), program);
        args.insert(args.begin(), as_nobody.begin(), as_nobody.end());
        program = "/usr/bin/setpriv";
    }
    ProcessResult r = run_process(program, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, default_list);
    EXPECT_EQ(listing(dir), before);
    // Gives the owner write permission back, without which an ordinary user could not delete the
    // files in the folder.
    fs::permissions(dir, fs::perms(0755));
}

// The interleave of most tracks: ties go to the smaller number, and an
// order no interleave gives counts as one of its own, after every number.
TEST(Tracks, TheDrivesInterleaveIsThatOfMostTracksTiesToTheSmaller) {
    struct Case {
        const char* what;
        TrackRecord first, second;  // cylinders 0 and 1, one head
        std::string odd_line, summary;
    };
    // Interleave 1 puts the numbers in plain order. Swapping the first two breaks the even step,
    // so no interleave describes the track.
    TrackRecord irregular = machine::interleaved_track(17, 1, 0);
    std::swap(irregular.ids[0], irregular.ids[1]);
    // Two tracks, one vote each. In both cases the expected winner is on the second track, so a
    // rule that took the first one met would fail: 2 beats 3 as the smaller number, and 5 beats
    // the irregular order.
    const std::vector<Case> cases = {
        {"3 against 2", machine::interleaved_track(17, 3, 0), machine::interleaved_track(17, 2, 0),
         "cylinder 0 head 0: interleave 3 (most tracks 2); Surface Analysis: good",
         "Interleave of most tracks: 2 (1 of 2 tracks with IDs; also 3: 1 track)"},
        {"irregular against 5", irregular, machine::interleaved_track(17, 5, 0),
         "cylinder 0 head 0: interleave irregular (most tracks 5); Surface Analysis: good",
         "Interleave of most tracks: 5 (1 of 2 tracks with IDs; also irregular: 1 track)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMachine tm(diskprep_scenario::small_drive(0xFC, 2, 1));
        reshape_store(tm, [&](uint16_t cyl, uint8_t, TrackRecord& t) { t = cyl == 0 ? c.first : c.second; });
        std::vector<std::string> got = lines(tracks(tm.dir()).out);
        // The heading, the one track that differs, the Surface Analysis totals and the interleave.
        // The track with the winning interleave is plain good and has no line.
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[1], c.odd_line);
        EXPECT_EQ(got[3], c.summary);
    }
}

TEST(Tracks, WrongCommandLinesAreUsageErrorsAndBadFoldersAreRefused) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string hint = " (pcmachine --help lists the commands and their options)";
    // Apart from the last entry the command line itself is wrong. In the last it is well formed
    // but asks for a drive that the machine lacks, and that too ends with status 64, not with the
    // 78 of a folder that cannot be loaded.
    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"tracks"}, "tracks: the folder is missing" + hint},
        {{"tracks", dir, "--drive", "e"}, "tracks: --drive e: the drive is c or d"},
        {{"tracks", dir, "--format", "png"}, "tracks: --format png: the format is text, json or svg"},
        {{"tracks", dir, "--output"}, "tracks: --output needs a value" + hint},
        {{"tracks", dir, "--colour"}, "tracks: unknown option --colour" + hint},
        {{"tracks", dir, dir}, "tracks takes one folder"},
        {{"tracks", dir, "--drive", "d"}, "tracks: the machine in " + dir + " has no drive D"},
    };
    for (const auto& [args, message] : usage) {
        ProcessResult r = pcmachine(args);
        EXPECT_EQ(r.status, 64) << message;
        EXPECT_EQ(r.err, "pcmachine: " + message + "\n");
        EXPECT_EQ(r.out, "");
    }

    ProcessResult missing = pcmachine({"tracks", tmp.str() + "/nothing"});
    EXPECT_EQ(missing.status, 78);

    // Nothing written when the folder does not load, nor where the
    // output cannot go.
    const fs::path picture = tmp.path() / "surface.svg";
    // From here on this folder no longer loads, so the usage cases, which need a sound one, have
    // to come before.
    write_file(fs::path(dir) / "disk-c.img.tracks", std::string(4096, 'x'));
    ProcessResult damaged = pcmachine({"tracks", dir, "--format", "svg", "--output", picture.string()});
    EXPECT_EQ(damaged.status, 78);
    EXPECT_EQ(damaged.err, "pcmachine: " + dir + "/disk-c.img.tracks: not a track store\n");
    EXPECT_FALSE(fs::exists(picture));
    // The options stand before the folder here. The same message about the track store shows that
    // the folder was still recognised and the format's value not mistaken for it.
    ProcessResult options_first = pcmachine({"tracks", "--format", "json", dir});
    EXPECT_EQ(options_first.status, 78);
    EXPECT_EQ(options_first.err, damaged.err);

    // A second machine is needed because the first one is damaged: its load error would come up
    // instead of the output error.
    TempDir other;
    ASSERT_EQ(pcmachine({"create", other.str()}).status, 0);
    const std::string nowhere = tmp.str() + "/no-such-folder/surface.svg";
    ProcessResult unwritable = pcmachine({"tracks", other.str(), "--output", nowhere});
    EXPECT_EQ(unwritable.status, 73);
    EXPECT_EQ(unwritable.err, "pcmachine: " + nowhere + ": cannot be written: No such file or directory\n");
    // The missing parent folder is not created on the way to the failure.
    EXPECT_EQ(listing(tmp.path()).count("no-such-folder"), 0u);
}

// 1024 cylinders wrap into four bands of 260, 306 into two of 160; every
// track keeps one cell of its own.
TEST(Tracks, LargeAndSmallDrivesWrapIntoBandsWithOneCellATrack) {
    struct Case {
        uint16_t cylinders;
        uint8_t heads;
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cells;  // id -> (x, y)
    };
    // x is 48 plus 4 for each cylinder into the band. Cylinder 1023 is number 243 of the fourth
    // band, so 48 + 972 = 1020. Rows are 11 high with 16 heads and 12 with 4, and a band is its
    // rows plus 44: y of t1023-15 is 80 + 3 * 220 + 15 * 11 = 905, and y of t305-3 is 80 + 92 + 36
    // = 208.
    const std::vector<Case> cases = {
        {1024, 16, {{"t0-0", {"48", "80"}}, {"t259-15", {"1084", "245"}}, {"t260-0", {"48", "300"}},
                    {"t1023-15", {"1020", "905"}}}},
        {306, 4, {{"t0-0", {"48", "80"}}, {"t159-3", {"684", "116"}}, {"t160-0", {"48", "172"}},
                  {"t305-3", {"628", "208"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cylinders);
        TempMachine tm(diskprep_scenario::small_drive(0xFC, c.cylinders, c.heads));
        ProcessResult r = tracks(tm.dir(), {"--format", "svg"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string error;
        Svg svg = parse_svg(r.out, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(svg.cell_fill.size(), size_t(c.cylinders) * c.heads);
        for (const auto& [id, xy] : c.cells) {
            // Searched for in the raw text, so id, x and y must follow one another in this order
            // with single spaces. Writing the attributes in another order would fail here although
            // the picture looked the same.
            const std::string want = "id=\"" + id + "\" x=\"" + xy.first + "\" y=\"" + xy.second + "\"";
            EXPECT_NE(r.out.find(want), std::string::npos) << want;
        }
    }
}

}  // namespace

namespace {

// docs/pcmachine.md shows this picture: it must be what the command makes.
TEST(Tracks, TheReadmesPictureIsTheDefaultMachinesDriveC) {
    TempDir tmp;
    ASSERT_EQ(pcmachine({"create", tmp.str()}).status, 0);
    ProcessResult r = tracks(tmp.path(), {"--format", "svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared byte for byte, so any change to the drawing or to the default machine also calls
    // for a new copy of the picture.
    EXPECT_EQ(r.out, read_file(std::string(PCMAINT_SOURCE_DIR) + "/docs/default-drive-c.svg"))
        << "make it again: pcmachine create /tmp/pc && pcmachine tracks /tmp/pc --format svg --output "
           "docs/default-drive-c.svg";
}

}  // namespace

namespace {

// An adopted image's tracks are of format unknown; in the list, tracks next
// to each other that say the same are one line, and the JSON keeps each.
TEST(Tracks, AnAdoptedImagesTracksAreOfFormatUnknown) {
    TempDir tmp;
    const fs::path image = tmp.path() / "elsewhere.img";
    // The size has to match the 20x4x17 given below, at 512 bytes a sector.
    write_file(image, std::string(20 * 4 * 17 * 512, '\0'));
    const std::string dir = tmp.str() + "/pc";
    // The two defects break up what would otherwise be one run of equal tracks, one in the middle
    // of the drive and one on its very last track.
    ProcessResult made = pcmachine({"create", dir, "--drive", "c=20x4x17", "--image", "c=" + image.string(),
                                    "--defect", "c:10/2", "--defect", "c:19/3"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string unknown = "format unknown; Surface Analysis: good";
    const std::string defect =
        "read defect: whole track, status 10h, always; format unknown; Surface Analysis: unreadable (status 10h)";
    // Whole cylinders that say the same join into one line, as 0-9 and 11-18 do. Cylinder 10 is
    // split by its defect into heads 0-1, head 2 and head 3. Both defective tracks name the read
    // defect ahead of the unknown format.
    EXPECT_EQ(lines(tracks(dir).out), (std::vector<std::string>{
                                          "Drive C: 20 cylinders x 4 heads x 17 sectors, 80 tracks, AT controller",
                                          "cylinders 0-9, all heads: " + unknown,
                                          "cylinder 10 heads 0-1: " + unknown,
                                          "cylinder 10 head 2: " + defect,
                                          "cylinder 10 head 3: " + unknown,
                                          "cylinders 11-18, all heads: " + unknown,
                                          "cylinder 19 heads 0-2: " + unknown,
                                          "cylinder 19 head 3: " + defect,
                                          "Surface Analysis: BAD TRACK(S) 0, UNREADABLE TRACK(S) 2, GOOD TRACKS 78",
                                          "Interleave of most tracks: none (no track whose IDs are known)",
                                      }));
    const std::string json = tracks(dir, {"--format", "json"}).out;
    size_t entries = 0;
    // Stepping one past each match keeps find from returning the same entry again. The count must
    // be 20 * 4 = 80, one for each track.
    for (size_t at = 0; (at = json.find("{\"cylinder\":", at)) != std::string::npos; ++at) ++entries;
    EXPECT_EQ(entries, 80u);
}

}  // namespace

namespace {

// The decoded picture, three bytes a pixel, row after row from the top. A size of 0 x 0 means that
// the file could not be read.
struct Png {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string pixel(unsigned x, unsigned y) const {
        char b[8];
        // No bounds check, so x and y must lie within the picture. In one 824 wide, pixel (49, 85)
        // starts at byte (85 * 824 + 49) * 3 = 210267.
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        std::snprintf(b, sizeof b, "#%02x%02x%02x", p[0], p[1], p[2]);
        return b;
    }
};

Png read_png(const fs::path& file) {
    Png png;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return png;
    // Has to be set between the two calls: the first fills in the width and height, the second
    // converts to this format, and the buffer size on the next line depends on it.
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) return png;
    // The size is filled in last, so that a failed read returns it as 0 x 0 and the size checks in
    // the test fail.
    png.width = image.width;
    png.height = image.height;
    return png;
}

// The picture as a renderer draws it: its size, and each state's colour
// where its cells lie (a cell of two states in both halves).
TEST_F(EveryState, ARendererDrawsEachStatesColourWhereItsCellsLie) {
    if (!testsupport::installed("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
    const fs::path svg = tm.dir() / "surface.svg", png_file = tm.dir() / "surface.png";
    ASSERT_EQ(tracks(tm.dir(), {"--format", "svg", "--output", svg.string()}).status, 0);
    ASSERT_EQ(std::system(("rsvg-convert " + svg.string() + " -o " + png_file.string()).c_str()), 0);
    const Png png = read_png(png_file);
    // 306 cylinders in two bands of 160, 4 heads in rows of 12 pixels.
    EXPECT_EQ(png.width, 824u);
    EXPECT_EQ(png.height, 306u);
    EXPECT_NE(read_file(svg).find("width=\"824\" height=\"306\""), std::string::npos);
    // A cell's middle column: x = 48 + 4 * (cylinder - band start) + 1;
    // its rows from y = 80 + 92 * band + 12 * head.
    const struct {
        // Sample points inside the cells, away from their edges. Cylinder 100 head 2 starts at y =
        // 80 + 24 = 104 and is 12 high, so 106 falls in its upper half and 112 in its lower, where
        // the second state is drawn.
        unsigned x, y;
        const char* state;
    } cells[] = {
        {49, 85, "good"},              // t0-0
        {89, 97, "marked bad"},        // t10-1
        {129, 109, "read defect"},     // t20-2
        {169, 121, "format defect"},   // t30-3
        {209, 85, "unformatted"},      // t40-0
        {229, 97, "format unknown"},   // t45-1
        {249, 97, "odd interleave"},   // t50-1
        {449, 106, "marked bad"},      // t100-2, upper half
        {449, 112, "read defect"},     // t100-2, lower half
        {49 + 4 * (305 - 160), 80 + 92 + 36 + 5, "good"},  // t305-3
    };
    for (const auto& c : cells) EXPECT_EQ(png.pixel(c.x, c.y), colour.at(c.state)) << c.x << "," << c.y;
    // A point near the right edge and above the first row of cells, where the background shows:
    // the picture paints it white itself instead of leaving it transparent.
    EXPECT_EQ(png.pixel(png.width - 2, 70), "#ffffff");
}

}  // namespace
