// pcmachine conformance's pure logic: the key script of each part, the
// pages read back, the runs past a probe that never came back, the report
// and its JSON, and the answers that changed against a kept report.
#include <gtest/gtest.h>

#include "tools/pcmachine/conformance/json.h"
#include "tools/pcmachine/conformance/plan.h"
#include "tools/pcmachine/conformance/report.h"

namespace {

using namespace pcmachine::conformance;

// Checks the conformance logic on hand-made data, with no emulator or virtual machine started. The
// plan tests go from key scripts through screen pages to an Answers map of probe name to answer,
// with a lambda in place of the real runner. The report tests feed such maps to compare, then
// render the Report, parse it back and look for changed answers. Positions are looked up in the
// probe catalogue by name, so expectations follow an entry when it moves. Several report tests
// share the data of one sample report, built afresh for each, so the tests can run in any order.
int index_of(const char* name) {
    // A catalogue entry may have a null name (a page break); the null test must come first, since
    // a std::string cannot be built from a null pointer.
    for (int i = 0; i < probe::catalogue_size; ++i)
        if (probe::catalogue[i].name && std::string(probe::catalogue[i].name) == name) return i;
    return -1;
}

// Builds a full screen of 80-column rows: "psp.02h" is 7 characters and gets 73 blanks. A row or
// scratch text must not exceed 80 characters, or the unsigned subtraction wraps. The scratch row
// is written last, so it replaces a record placed on that row.
Screen page(std::initializer_list<std::string> rows, const std::string& scratch = "") {
    Screen s;
    for (std::string& r : s) r = std::string(80, ' ');
    int i = 0;
    for (const std::string& r : rows) s[size_t(i++)] = r + std::string(80 - r.size(), ' ');
    s[probe::scratch_row] = scratch + std::string(80 - scratch.size(), ' ');
    return s;
}

// Keys that a page's probes read come before that page's <snap>, as "ab" does on the third page;
// the <Space> after it turns the page. With the two swapped, a probe would take the page key as
// its input.
TEST(ConformancePlan, EachPageBreakIsASnapshotAndThePageKeyAfterThePagesKeys) {
    EXPECT_EQ(part_keys(probe::Part::main),
              "<snap><Space><snap><Space>ab<snap><Space>ab<F1>abc<Bksp>d<Enter>ab<Esc>x<Enter>abcd<Enter>chi<Enter>"
              "<snap><Space>");
    EXPECT_EQ(part_keys(probe::Part::ctrl_c), "ab<Ctrl-C>");
    EXPECT_EQ(part_keys(probe::Part::ctrl_break), "ab<Ctrl-Break>");
    EXPECT_EQ(part_keys(probe::Part::restart), "");
    // From a later entry on: only what follows it, its page counted afresh.
    EXPECT_EQ(part_keys(probe::Part::main, index_of("int21.0A.full") + 1), "chi<Enter><snap><Space>");
    // From the scroll probe on, the main part takes no key and no further snapshot, so the script
    // is empty.
    EXPECT_EQ(part_keys(probe::Part::main, index_of("int21.02.scroll")), "");
}

TEST(ConformancePlan, APageOfTwentyRecordsBreaksWithoutAnEntryForIt) {
    // No page of the catalogue holds more than the rows, or the key plan
    // and the probe's pages would part.
    int rows = 0;
    for (const probe::Entry& e : probe::catalogue) {
        if (e.part != probe::Part::main) continue;
        // Only a nameless entry of the main part sets the count back to 0; entries of the other
        // parts are skipped without touching it. A page filled to exactly page_rows still passes.
        rows = e.name ? rows + 1 : 0;
        EXPECT_LE(rows, probe::page_rows);
    }
}

// The first blank ends the name and the rest of the row is the answer. Blank rows give nothing, a
// name alone gives an empty answer, and the scratch row is not read as a record.
TEST(ConformancePlan, APageGivesEachRecordUnderItsName) {
    Answers a;
    read_page(page({"system.model v=FC", "", "int13.00.reset ah=00 cf=0", "psp.02h"}, "ignored text"), a);
    EXPECT_EQ(a, (Answers{{"system.model", "v=FC"}, {"int13.00.reset", "ah=00 cf=0"}, {"psp.02h", ""}}));
}

// Status 130 reads as a break and 124 as keys run out; another status such as 7 is given by
// number. The scratch text loses its trailing blanks and its inner ones become underscores, so "a
// b  " stays one field, row=a_b; a blank row leaves the field out.
TEST(ConformancePlan, AnEndingSaysHowTheRunEndedAndWhatTheScratchRowShows) {
    struct Case {
        int status;
        bool restarted;
        std::string row, answer;
    } cases[] = {
        {130, false, "ab^C", "end=break row=ab^C"},
        {0, true, "", "end=restart"},
        {124, false, "a b  ", "end=keys-ran-out row=a_b"},
        {7, false, "", "end=exit-7"},
    };
    for (const Case& c : cases) EXPECT_EQ(ending_answer(c.status, c.restarted, c.row), c.answer) << c.status;
}

TEST(ConformancePlan, AProbeThatNeverCameBackGetsTheEndAndTheRunGoesOnAfterIt) {
    std::vector<std::string> tails;
    const int full = index_of("int21.0A.full");
    // The tail tells the runner where to start: empty for the main part from its beginning, "from
    // N" for the main part from catalogue index N, otherwise the name of another part.
    auto runner = [&](const std::string& tail, const std::string&) {
        tails.push_back(tail);
        PartRun r;
        if (tail.empty()) {
            // The scratch text "abc" on the last page, with status 124 below, is what makes up
            // "end=keys-ran-out row=abc".
            r.screens = {page({"system.model v=FC"}), page({"int21.0A.esc n=01"}, "abc")};
            r.exit_status = 124;
        } else if (tail == "from " + std::to_string(full + 1)) {
            r.screens = {page({"int21.0C.08 al=63", "int21.0C.0A n=02"}), page({"int21.02.scroll cursor=1800"})};
        } else if (tail == "ctrl-c" || tail == "ctrl-break") {
            r.screens = {page({}, "ab^C")};
            r.exit_status = 130;
        } else {
            // Not only the restart part lands here: so does the resume just after system.rom-byte,
            // whose tail matches no branch above. Such a run brings no record, only a restart.
            r.restarted = true;
            r.screens = {page({})};
        }
        return r;
    };
    std::string failure;
    const Answers a = run_catalogue(runner, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(a.at("system.model"), "v=FC");
    // The first probe without a record is the one that did not come back.
    EXPECT_EQ(a.at("system.rom-byte"), "end=keys-ran-out row=abc");
    ASSERT_GE(tails.size(), 2u);
    // The run resumes one past the probe that hung; starting at its own index would hang again on
    // the same probe.
    EXPECT_EQ(tails[1], "from " + std::to_string(index_of("system.rom-byte") + 1));
    EXPECT_EQ(a.at("int21.0A.ctrl-c"), "end=break row=ab^C");
    EXPECT_EQ(a.at("system.restart"), "end=restart");
    EXPECT_EQ(tails.back(), "restart");
}

// A failure text differs from an odd exit status: status 124 becomes a probe's answer, while a
// failure ends the catalogue after that one run, leaves the answers empty and hands its text to
// the caller.
TEST(ConformancePlan, AFailedRunStopsTheCatalogueWithItsReason) {
    std::string failure;
    int runs = 0;
    const Answers a = run_catalogue(
        [&](const std::string&, const std::string&) {
            ++runs;
            PartRun r;
            r.failure = "bochs ended before the program did";
            return r;
        },
        failure);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(failure, "bochs ended before the program did");
}

// The date registers hold decimal digits: 2027 is cx=2027, and January 3 is dx=0103. Only a date
// equal to the host's becomes "today", which keeps reports made on different days comparable; 1990
// stays as a real difference.
TEST(ConformancePlan, TheHostsDateStandsAsToday) {
    Answers a{{"int1A.04.date", "cf=0 cx=2027 dx=0103"}};
    name_today(a, 2027, 1, 3);
    EXPECT_EQ(a.at("int1A.04.date"), "cf=0 cx=today dx=today");
    Answers b{{"int1A.04.date", "cf=0 cx=1990 dx=0504"}};
    name_today(b, 2027, 1, 3);
    EXPECT_EQ(b.at("int1A.04.date"), "cf=0 cx=1990 dx=0504");
}

// Fields are matched by name, not by position. A field that one side lacks shows as "-", whether
// the engine dropped it (ax=-) or added it (AT -), and equal answers give an empty text.
TEST(ConformanceReport, DifferencesNameEachFieldWithTheAtsValue) {
    struct Case {
        std::string at, other, text;
    } cases[] = {
        {"ah=00 cf=0", "ah=00 cf=0", ""},
        {"ah=00 cf=0", "ah=01 cf=1", "ah=01 (AT 00), cf=1 (AT 0)"},
        {"zf=0 ax=0100", "zf=1", "zf=1 (AT 0), ax=- (AT 0100)"},
        {"v=FC", "v=FC extra=1", "extra=1 (AT -)"},
        {"", "ah=00", "ah=00 (AT -)"},
    };
    for (const Case& c : cases) EXPECT_EQ(differences(c.at, c.other), c.text) << c.other;
}

// Both engines give the same wrong cx for drive 80h, so their reasons can be told apart, and bochs
// has no int11.equipment, which gives a missing cell.
Report sample() {
    const Answers at{{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6591"}, {"int11.equipment", "ax=0000"}};
    return compare(at, {{"qemu", {{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6691"},
                                  {"int11.equipment", "ax=4227"}}},
                        {"bochs", {{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6691"}}}});
}

// The reference points into the report passed in, so that report must outlive it. An unknown probe
// throws, which fails the test by name.
const Row& row_of(const Report& r, const std::string& probe) {
    for (const Row& row : r.rows)
        if (row.probe == probe) return row;
    throw std::runtime_error("no row " + probe);
}

TEST(ConformanceReport, EachCellIsTheAtsAnswerOrWhatDiffersWithItsReason) {
    const Report r = sample();
    EXPECT_EQ(r.engines, (std::vector<std::string>{"qemu", "bochs"}));
    size_t probes = 0;
    for (const probe::Entry& e : probe::catalogue) probes += e.name != nullptr;
    EXPECT_EQ(r.rows.size(), probes);  // every probe of the catalogue, once
    EXPECT_EQ(r.rows[0].probe, "system.model");
    EXPECT_EQ(row_of(r, "system.model").cells[0].verdict, Cell::Verdict::same);
    const Cell& q = row_of(r, "int13.08.drive-80h").cells[0];
    EXPECT_EQ(q.verdict, Cell::Verdict::differs);
    EXPECT_EQ(q.differs, "cx=6691 (AT 6591)");
    EXPECT_EQ(q.reason, unexplained);
    // The same cx=6691 is unexplained on qemu but has a reason here: reasons depend on the engine
    // as well as the probe.
    const Cell& b = row_of(r, "int13.08.drive-80h").cells[1];
    EXPECT_EQ(b.reason, "the Bochs BIOS keeps no diagnostic cylinder: the highest is the count less 1");
    EXPECT_EQ(row_of(r, "int11.equipment").cells[0].reason,
              "the virtual AT keeps no equipment word: the programs never ask for it");
    EXPECT_EQ(row_of(r, "int11.equipment").cells[1].verdict, Cell::Verdict::missing);
}

// An answer under an unknown name is kept rather than dropped; with no answer from the AT, its
// reference is empty.
TEST(ConformanceReport, AProbeOutsideTheCatalogueComesLast) {
    const Report r = compare({{"system.model", "v=FC"}}, {{"qemu", {{"zz.new", "v=1"}}}});
    EXPECT_EQ(r.rows.back().probe, "zz.new");
    EXPECT_EQ(r.rows.back().reference, "");
}

TEST(ConformanceReport, MarkdownIsOneRowAProbeAndOneColumnAnEngine) {
    const Report r = compare({{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6591"}},
                             {{"qemu", {{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6|91"}}}});
    const std::string md = render_markdown(r);
    const std::string head = "| probe | the AT | qemu |\n|---|---|---|\n| system.model | v=FC | as the AT |\n";
    EXPECT_EQ(md.substr(0, head.size()), head);
    // A bare | inside an answer would start a new table cell, so it is written as \|.
    EXPECT_NE(md.find("| int13.08.drive-80h | cx=6591 | cx=6\\|91 (AT 6591): unexplained |\n"), std::string::npos) << md;
    EXPECT_NE(md.find("| system.rom-byte | - | no record: the probe did not get there |\n"), std::string::npos);
}

TEST(ConformanceReport, TextLinesUpTheColumns) {
    const Report r = compare({{"system.model", "v=FC"}}, {{"qemu", {{"system.model", "v=FE"}}}});
    const std::string text = render_text(r);
    // "v=FC" gets four blanks: two to match the six characters of "the AT" and two as the gap
    // between columns.
    const std::string head = "probe                 the AT  qemu\n"
                             "system.model          v=FC    v=FE (AT FC): unexplained\n";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
}

// Rows without any answer make the round trip too, since sample fills only three probes of the
// catalogue.
TEST(ConformanceReport, JsonReadsBackAsTheSameReport) {
    const Report r = sample();
    std::string error;
    const std::optional<Report> back = parse_report(render_json(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->engines, r.engines);
    ASSERT_EQ(back->rows.size(), r.rows.size());
    for (size_t i = 0; i < r.rows.size(); ++i) {
        EXPECT_EQ(back->rows[i].probe, r.rows[i].probe);
        EXPECT_EQ(back->rows[i].reference, r.rows[i].reference);
        for (size_t e = 0; e < r.engines.size(); ++e) {
            EXPECT_EQ(back->rows[i].cells[e].verdict, r.rows[i].cells[e].verdict);
            EXPECT_EQ(back->rows[i].cells[e].answer, r.rows[i].cells[e].answer);
            EXPECT_EQ(back->rows[i].cells[e].reason, r.rows[i].cells[e].reason);
        }
    }
    EXPECT_TRUE(changed_answers(r, *back).empty());
}

// Offsets count from 0: the object takes bytes 0 to 25, a blank follows, and the stray x is byte
// 27. For an unknown escape the offset is just past its letter: \q takes bytes 2 and 3, so byte 4
// is named. Each engine listed must have an entry under each probe, and forty nested brackets are
// refused at byte 17, well before the innermost.
TEST(ConformanceReport, WhatIsNoReportIsRefusedWithWhere) {
    struct Case {
        std::string json, error;
    } cases[] = {
        {"", "a value expected at byte 0"},
        {"{\"engines\":[],\"probes\":[]} x", "text after the value at byte 27"},
        {"{\"probes\":[]}", "no \"engines\" of the right kind"},
        {"{\"engines\":[\"qemu\"],\"probes\":[{\"probe\":\"a\",\"at\":\"\",\"engines\":{}}]}",
         "no \"qemu\" of the right kind"},
        {"{\"engines\":[1],\"probes\":[]}", "an engine's name is not a string"},
        {"{\"engines\":[\"qemu\"],\"probes\":[{\"probe\":\"a\",\"at\":\"\",\"engines\":{\"qemu\":{\"verdict\":\"fine\","
         "\"answer\":\"\",\"differs\":\"\",\"reason\":\"\"}}}]}",
         "an unknown verdict \"fine\""},
        {"[\"\\q\"]", "an unknown escape at byte 4"},
        {std::string(40, '[') + std::string(40, ']'), "nested too deep at byte 17"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_report(c.json, error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

TEST(ConformanceReport, ChangedAnswersNameTheProbeTheEngineAndBothAnswers) {
    const Report before = sample();
    const Answers at{{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6592"}, {"int11.equipment", "ax=0000"}};
    const Report now = compare(at, {{"qemu", {{"system.model", "v=FE"}, {"int13.08.drive-80h", "cx=6691"},
                                              {"int11.equipment", "ax=4227"}}},
                                    {"bochs", {{"system.model", "v=FC"}, {"int13.08.drive-80h", "cx=6691"},
                                               {"int11.equipment", "ax=4227"}}},
                                    {"dosbox", {}}});
    // Answers are compared, not the difference texts: on qemu drive 80h still says cx=6691, so it
    // is not listed although the AT value it differs from has moved. A cell that was missing
    // before gives "a record now".
    EXPECT_EQ(changed_answers(before, now),
              (std::vector<std::string>{
                  "system.model on qemu: was \"v=FC\", now \"v=FE\"",
                  "int11.equipment on bochs: a record now",
                  "int13.08.drive-80h on the AT: was \"cx=6591\", now \"cx=6592\"",
              }));
    // An engine only one of the two reports has is not compared.
    EXPECT_TRUE(changed_answers(compare(at, {}), compare(at, {{"dosbox", {{"system.model", "v=0"}}}})).empty());
}

TEST(ConformanceJson, SnapshotLinesReadWithNumbersAndGlyphs) {
    const JsonValue v = parse_json("{\"when\":\"end\",\"rows\":[\"ab\xe2\x99\xa5\",\"\\u00e9\"],\"cursor\":[22,3],"
                                   "\"mode\":3,\"ok\":true}");
    ASSERT_NE(v.member("rows"), nullptr);
    EXPECT_EQ(v.member("rows")->items[0].text, "ab\xe2\x99\xa5");
    EXPECT_EQ(v.member("rows")->items[1].text, "?");
    EXPECT_EQ(v.member("cursor")->items[1].text, "3");
    EXPECT_EQ(v.member("ok")->kind, JsonValue::Kind::literal);
}

}  // namespace
