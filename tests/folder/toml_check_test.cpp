// What is kept from the TOML parser, and what valid TOML still reaches it.
#include <gtest/gtest.h>

#include "folder/toml_check.h"

namespace {

// The check has to follow strings, comments and brackets as TOML does: an escaped quote does not
// end a basic string, a backslash in a ''' string escapes nothing, and a [ inside an open array
// starts no header.
TEST(TomlParserHazard, ValidTomlPasses) {
    const char* cases[] = {
        "# caf\xC3\xA9 \xD0\x87\nmodel = 0xFC # \xD0\x87\n",
        "[printer]\noutput = \"\xC3\xA9t\xC3\xA9.txt\"\n",
        "a = '\xD0\x87'\nb = \"\\\"\xD0\x87\"\n",
        "a = \"\"\"\n\xD0\x87 \\n \xD0\x87\"\"\"\n",
        "a = '''\n\\\n\xD0\x87'''\n",
        "a = \"\"\"x\"\"\"\"\"\nb = 1\n",           // two quotes before the closing three
        "a = [\n  [1, 2], # \xD0\x87\n  [3],\n]\n",      // arrays at a line's start are no headers
        "[ \"\xD0\x87\" ]\n[[disk.c.defect]]\n['q']\n",
        "a = \"\"\"\\\n   x\xD0\x87\"\"\"\n",              // the text after a line-ending backslash is ASCII
        "\xEF\xBB\xBF# a byte order mark\nmodel = 0xFC\n",
    };
    for (const char* text : cases) EXPECT_FALSE(folder::toml_parser_hazard(text)) << text;
}

TEST(TomlParserHazard, WhatWouldTripTheParserIsFoundWithItsPlace) {
    // Lines and columns count from 1, and a column counts characters, not bytes: in the third text
    // the two-byte character inside the quotes takes one column, so the stray one after it is at
    // 9, not 10.
    struct Case {
        const char* text;
        size_t line, column;
        const char* what;
    };
    const char* outside = "a non-ASCII character outside a string or comment";
    const char* header = "a table header without a key";
    const char* backslash = "a non-ASCII character after a backslash in a multi-line string";
    const Case cases[] = {
        {"model = \xD0\x87\n", 1, 9, outside},
        {"a = 1\nvid\xC3\xA9o = 2\n", 2, 4, outside},
        {"a = \"\xC3\xA9\" \xC3\xA9\n", 1, 9, outside},
        {"a = 1 # x\n\xC2\xA0" "b = 2\n", 2, 1, outside},
        {"[[    # comment\n", 1, 1, header},
        {"[]\n", 1, 1, header},
        {"a = 1\n  [ ]\n", 2, 3, header},
        {"a = \"\"\"\\\xD0\x87\"\"\"\n", 1, 8, backslash},
        {"a = \"\"\"x \\  \n\n  \xD0\x87\"\"\"\n", 1, 10, backslash},
    };
    for (const Case& c : cases) {
        const auto h = folder::toml_parser_hazard(c.text);
        ASSERT_TRUE(h) << c.text;
        EXPECT_EQ(h->line, c.line) << c.text;
        EXPECT_EQ(h->column, c.column) << c.text;
        EXPECT_EQ(h->what, c.what) << c.text;
    }
}

}  // namespace
