// Which defect tables are read without the TOML parser, and when the
// parser's document refuses them.
#include <gtest/gtest.h>

#include "folder/folder.h"
#include "folder/plain_defects.h"

namespace {

// Two runs of drive C around drive D's one, as pcmaint writes a machine.
std::string written_machine() {
    machine::MachineConfig c = folder::default_config("/pc");
    c.disks[0]->defects.clear();
    for (uint16_t cyl : {1, 2, 3}) c.disks[0]->defects.push_back({cyl, 0, 0, machine::DefectOp::read, 0x10, 0});
    machine::DriveSpec d = *c.disks[0];
    d.image = "/pc/disk-d.img";
    d.defects = {{7, 1, 2, machine::DefectOp::format, 0x20, 3}};
    c.disks[1] = d;
    std::string text = folder::machine_toml_text(c);
    return text + "\n[[disk.c.defect]]\ncylinder = 4\nhead = 1\n";
}

TEST(PlainDefects, PcmaintsOwnTablesAreReadWithoutTheParser) {
    const std::string text = written_machine();  // the values point into it
    auto plain = folder::take_plain_defects(text);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->runs.size(), 3u);
    EXPECT_EQ(plain->runs[0].drive, 'c');
    EXPECT_EQ(plain->runs[0].tables.size(), 3u);
    EXPECT_EQ(plain->runs[1].drive, 'd');
    EXPECT_EQ(plain->runs[1].tables.size(), 1u);
    EXPECT_EQ(plain->runs[2].drive, 'c');
    EXPECT_EQ(plain->runs[2].tables.size(), 1u);
    // The rest holds each run's first header, none of its keys.
    EXPECT_EQ(plain->rest.find("cylinder = "), std::string::npos);
    EXPECT_NE(plain->rest.find("[[disk.d.defect]]"), std::string::npos);
    // Drive D's table: cylinder, head, sector, op, status, times.
    using Kind = folder::PlainDefects::Value::Kind;
    const folder::PlainDefects::Table& t = plain->runs[1].tables[0];
    EXPECT_EQ(t[0].kind, Kind::integer);
    EXPECT_EQ(t[0].number, 7);
    EXPECT_EQ(t[3].kind, Kind::text);
    EXPECT_EQ(t[3].text, "format");
    EXPECT_EQ(t[4].number, 0x20);
    EXPECT_EQ(t[5].number, 3);
    const auto c = plain->tables_of('c');
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ((*c[3])[0].number, 4);
    EXPECT_EQ((*c[3])[2].kind, Kind::absent);  // no sector given

    EXPECT_TRUE(folder::holds_stand_ins(toml::parse(plain->rest), *plain));
}

TEST(PlainDefects, TextsLeftWholeToTheParser) {
    const char* cases[] = {
        "[disk.c]\ncylinders = 615\nheads = 4\nsectors = 17\n",        // no defect table
        "[[disk.c.defect]]\ncylinder = 1\nsector = 1_0\n",               // a key of another form
        "[[disk.c.defect]]\ncylinder = 1\n# \xC3\xA9\n",                 // not plain ASCII
        "[[disk.c.defect]]\ncylinder = 1\nhead = 0\nhead = 1\n",        // a key given twice
        "[[disk.c.defect]]\ncylinder = 1\nop = \"re\\u0061d\"\n",       // an escape
        "[[disk.c.defect]]\ncylinder = 1 \r\r\n",                       // a lone CR
    };
    for (const char* text : cases) EXPECT_FALSE(folder::take_plain_defects(text)) << text;
}

TEST(PlainDefects, TheParsersDocumentMustHoldTheRunsFirstHeadersAlone) {
    const char* cases[] = {
        // A table of another form in the same array.
        "[[disk.c.defect]]\ncylinder = 1\n[[ disk.c.defect ]]\ncylinder = 2\n",
        // A sub-table added to a run's last table.
        "[[disk.c.defect]]\ncylinder = 1\n[disk.c.defect.extra]\nsize = 1\n",
        // A header inside a multi-line string.
        "x = \"\"\"\n[[disk.c.defect]]\ncylinder = 1\n[y]\n\"\"\"\n",
    };
    for (const char* text : cases) {
        auto plain = folder::take_plain_defects(text);
        ASSERT_TRUE(plain) << text;
        EXPECT_FALSE(folder::holds_stand_ins(toml::parse(plain->rest), *plain)) << text;
    }
}

}  // namespace

// What a machine.toml loads as, or the fault it is refused with.
std::string outcome(std::string_view text) {
    try {
        const machine::MachineConfig c = folder::parse_machine_toml(text, "/pc");
        std::string s = "loaded";
        for (const auto& d : c.disks) {
            if (!d) continue;
            s += " | " + std::to_string(d->cylinders) + "x" + std::to_string(d->heads);
            for (const machine::DefectSpec& x : d->defects)
                s += " " + std::to_string(x.cylinder) + "/" + std::to_string(x.head) + "/" + std::to_string(x.sector) +
                     folder::defect_op_name(x.op) + std::to_string(x.status) + "*" + std::to_string(x.times);
        }
        return s;
    } catch (const machine::LoadError& e) {
        return e.fault;
    }
}

// Texts made of lines of both forms, loaded as they stand and with every
// header written "[[ disk.c.defect ]]", which no run takes: what each
// loads as, or its fault, is the same either way.
TEST(PlainDefects, LoadLikeTheParserOverManyMixedTexts) {
    // A plain table's lines, two ways each, then lines of other forms.
    const char* plain[][2] = {
        {"cylinder = 5", "cylinder = 0x1F"}, {"head = 1", "head = 0   # x"}, {"sector = 3", "sector = 0"},
        {"op = \"format\"", "op = \"read\"   # r"}, {"status = 0x20", "status = 16"}, {"times = 3", "times = 0"},
    };
    const char* headers[] = {"[[disk.c.defect]]", "[[disk.c.defect]]     # a place", "[[disk.d.defect]]"};
    const char* odd[] = {
        "  [[disk.c.defect]]", "cylinder = 700", "cylinder = 007", "cylinder = \"5\"",
        "cylinder = 12345678901234567890", "cylinder=3#x", "head = 9", "head = +1", "head = 1 \r", "sector = 1_0",
        "op = \"write\"", "op = 'read'", "op = \"\"", "op = \"re\\u0061d\"", "status = 0", "status = 0x100",
        "times = -1", "when = 1", "# a comment", "", "   ", "# caf\xC3\xA9", "head = 2 # \x01",
        "[disk.c.defect.extra]", "size = 1", "[printer]", "state = \"ready\"", "[disk.c]", "x = \"\"\"", "\"\"\"",
        "[disk.d]\ncylinders = 100\nheads = 2\nsectors = 17",
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int loaded = 0;
    for (int doc = 0; doc < 2000; ++doc) {
        const char* end = next(8) == 0 ? "\r\n" : "\n";
        std::vector<std::string> lines = {"[disk.c]", "cylinders = 615", "heads = 4", "sectors = 17"};
        const bool d = next(3) == 0;
        if (d) lines.insert(lines.end(), {"[disk.d]", "cylinders = 100", "heads = 2", "sectors = 17"});
        for (uint32_t tables = 1 + next(6); tables > 0; --tables) {
            lines.push_back(headers[d && next(3) == 0 ? 2 : next(2)]);
            const size_t first = lines.size();
            for (size_t k = 0; k < std::size(plain); ++k) {
                // Cylinder and head nearly always, the rest now and then, in
                // any order, as owners write them.
                if (next(k < 2 ? 20 : 2) == 0) continue;
                lines.insert(lines.begin() + first + next(uint32_t(lines.size() - first + 1)), plain[k][next(2)]);
            }
            if (next(4) == 0)
                lines.insert(lines.begin() + first + next(uint32_t(lines.size() - first + 1)),
                             odd[next(uint32_t(std::size(odd)))]);
        }
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() || next(4) ? end : "");
        std::string spaced = text;
        for (size_t at = 0; (at = spaced.find("[[disk.", at)) != std::string::npos; at += 3) spaced.replace(at, 2, "[[ ");
        const std::string a = outcome(text), b = outcome(spaced);
        // A fault quoting a header shows it as written.
        if (b.find("[[ ") == std::string::npos) {
            EXPECT_EQ(a, b) << text;
        }
        loaded += a.starts_with("loaded");
    }
    EXPECT_GT(loaded, 100);  // the texts are not all refused
}
