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
