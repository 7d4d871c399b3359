// Key notation and standard-input bytes as keystrokes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "host/headless.h"
#include "host/keys.h"

namespace {

using host::KeyItem;

// Checks the two ways keystrokes can be supplied as text: the bracket notation read by
// host::parse_keys, and raw bytes read by host::ByteKeys, which pulls them from a callback until
// it returns -1. The notation tests compare ASCII and scan codes, item kinds and the text of
// UsageError. The byte tests go through decode and describe, so a whole input is compared as one
// string of hex pairs. A further test reads the documented table of keys and parses the names it
// finds there.
struct KeyCase {
    const char* text;
    uint8_t ascii, scan;
};

class NamedKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(NamedKeyTest, IsOneKeystroke) {
    const KeyCase& c = GetParam();
    auto items = host::parse_keys(c.text);
    // Ends the case here when the count is wrong, since items[0] would not exist for an empty
    // result.
    ASSERT_EQ(items.size(), 1u) << c.text;
    EXPECT_EQ(items[0].kind, KeyItem::Kind::key);
    EXPECT_EQ(items[0].key.ascii, c.ascii) << c.text;
    EXPECT_EQ(items[0].key.scan, c.scan) << c.text;
    EXPECT_FALSE(items[0].key.ctrl_break);
}

// The scan code belongs to the physical key, so characters on the same key share it: a and A both
// give 1E, 1 and ! both give 02. A bare > stands for itself, but < has to be written <lt> because
// it opens a name.
INSTANTIATE_TEST_SUITE_P(
    Notation, NamedKeyTest,
    testing::Values(KeyCase{"<Enter>", 0x0D, 0x1C}, KeyCase{"<Esc>", 0x1B, 0x01}, KeyCase{"<Bksp>", 0x08, 0x0E},
                    KeyCase{"<Tab>", 0x09, 0x0F}, KeyCase{"<Space>", 0x20, 0x39}, KeyCase{"<Up>", 0x00, 0x48},
                    KeyCase{"<Down>", 0x00, 0x50}, KeyCase{"<Left>", 0x00, 0x4B}, KeyCase{"<Right>", 0x00, 0x4D},
                    KeyCase{"<Home>", 0x00, 0x47}, KeyCase{"<End>", 0x00, 0x4F}, KeyCase{"<PgUp>", 0x00, 0x49},
                    KeyCase{"<PgDn>", 0x00, 0x51}, KeyCase{"<Ins>", 0x00, 0x52}, KeyCase{"<Del>", 0x00, 0x53},
                    KeyCase{"<F1>", 0x00, 0x3B}, KeyCase{"<F2>", 0x00, 0x3C}, KeyCase{"<F9>", 0x00, 0x43},
                    KeyCase{"<F10>", 0x00, 0x44}, KeyCase{"<Ctrl-C>", 0x03, 0x2E}, KeyCase{"<lt>", '<', 0x33},
                    // names are case-insensitive
                    KeyCase{"<ENTER>", 0x0D, 0x1C}, KeyCase{"<pgdn>", 0x00, 0x51}, KeyCase{"<f10>", 0x00, 0x44},
                    KeyCase{"<ctrl-c>", 0x03, 0x2E}, KeyCase{"<LT>", '<', 0x33},
                    // one byte as typed, with the scan code of its key
                    KeyCase{"<x1B>", 0x1B, 0x01}, KeyCase{"<x0d>", 0x0D, 0x1C}, KeyCase{"<x41>", 'A', 0x1E},
                    KeyCase{"<x03>", 0x03, 0x2E}, KeyCase{"<xE9>", 0xE9, 0x00}, KeyCase{"<x00>", 0x00, 0x03},
                    // printable characters: ASCII and the scan code of their key
                    KeyCase{"a", 'a', 0x1E}, KeyCase{"A", 'A', 0x1E}, KeyCase{"0", '0', 0x0B},
                    KeyCase{"1", '1', 0x02}, KeyCase{"9", '9', 0x0A}, KeyCase{"!", '!', 0x02},
                    KeyCase{"y", 'y', 0x15}, KeyCase{"N", 'N', 0x31}, KeyCase{" ", ' ', 0x39},
                    KeyCase{">", '>', 0x34}, KeyCase{"/", '/', 0x35}, KeyCase{"\\", '\\', 0x2B},
                    KeyCase{"~", '~', 0x29}, KeyCase{"\"", '"', 0x28}, KeyCase{"-", '-', 0x0C}));

TEST(KeyNotation, CtrlBreakIsItsOwnKeystroke) {
    auto items = host::parse_keys("<Ctrl-Break>");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].key.ctrl_break);
}

TEST(KeyNotation, MixedTextKeepsOrderAndSkipsLineBreaks) {
    auto items = host::parse_keys("1<Enter>\nab<lt>\r\n<Up>");
    std::string ascii;
    for (const KeyItem& i : items) ascii += char(i.key.ascii);
    // The explicit length of 6 keeps the final NUL, which is the ASCII half of <Up>. Built from
    // the literal alone, the string would end after '<'.
    EXPECT_EQ(ascii, std::string("1\rab<\0", 6));
    EXPECT_EQ(items.back().key.scan, 0x48);
}

TEST(KeyNotation, Directives) {
    // The printer directive tolerates two spaces before its state and one after it. The six items
    // are a, two snaps, two printer states and b.
    auto items = host::parse_keys("a<snap><SNAP><printer offline><Printer  fails-after:100 >b");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, KeyItem::Kind::key);
    EXPECT_EQ(items[1].kind, KeyItem::Kind::snap);
    EXPECT_EQ(items[2].kind, KeyItem::Kind::snap);
    ASSERT_EQ(items[3].kind, KeyItem::Kind::printer);
    EXPECT_EQ(items[3].printer.mode, machine::PrinterMode::offline);
    ASSERT_EQ(items[4].kind, KeyItem::Kind::printer);
    EXPECT_EQ(items[4].printer.mode, machine::PrinterMode::fails_after);
    EXPECT_EQ(items[4].printer.fails_after, 100u);
    EXPECT_EQ(items[5].key.ascii, 'b');
}

TEST(KeyNotation, EmptyScriptHasNoKeys) { EXPECT_TRUE(host::parse_keys("").empty()); }

TEST(KeyNotation, BadNotationIsAUsageErrorNamingTheFault) {
    struct Bad {
        const char* text;
        const char* says;
    };
    // <x..> takes exactly two hex digits, so one digit, three digits or a G make it an unknown
    // name. Outside brackets, a tab, an escape or a byte above ASCII is refused and reported by
    // its hex value.
    const Bad cases[] = {
        {"<Foo>", "unknown key name <Foo>"},
        {"ab<Enter", "unclosed '<'"},
        {"<>", "unknown key name <>"},
        {"<F11>", "unknown key name <F11>"},
        {"<x1>", "unknown key name <x1>"},
        {"<x1G>", "unknown key name <x1G>"},
        {"<x123>", "unknown key name <x123>"},
        {"<Ctrl-X>", "unknown key name <Ctrl-X>"},
        {"< Enter>", "unknown key name < Enter>"},
        {"<printer>", "unknown key name <printer>"},
        {"<printer jammed>", "unknown printer state 'jammed'"},
        {"a\tb", "byte 09h"},
        {"\x1b", "byte 1Bh"},
        {"\xc3\xa9", "byte C3h"},
    };
    for (const Bad& b : cases) {
        // A text that is accepted records a failure and the loop goes on to the next case. An
        // exception of another type is not caught here and fails the test.
        try {
            host::parse_keys(b.text);
            ADD_FAILURE() << "accepted: " << b.text;
        } catch (const host::UsageError& e) {
            EXPECT_NE(e.message.find(b.says), std::string::npos) << b.text << " -> " << e.message;
            EXPECT_EQ(e.message.find('\n'), std::string::npos) << "one line: " << e.message;
        }
    }
}

std::vector<machine::Keystroke> decode(std::string bytes) {
    size_t at = 0;
    // The cast to unsigned char matters where char is signed: E9h would otherwise arrive as a
    // negative number, and FFh as -1, which means end of input.
    host::ByteKeys keys([&]() -> int { return at < bytes.size() ? (unsigned char)bytes[at++] : -1; });
    std::vector<machine::Keystroke> out;
    while (auto k = keys.next()) out.push_back(*k);
    return out;
}

std::string describe(const std::vector<machine::Keystroke>& keys) {
    std::string s;
    char buf[16];
    for (const auto& k : keys) {
        // ASCII comes first, then the scan code, with a space after each pair. That is why the
        // expected strings end in a space: a gives "61/1E ".
        std::snprintf(buf, sizeof buf, "%02X/%02X ", k.ascii, k.scan);
        s += buf;
    }
    return s;
}

TEST(StdinKeys, BytesLineEndsAndTerminalSequences) {
    struct Case {
        std::string bytes;
        std::string keys;
    };
    // CR, LF and CR LF each make one Enter, so CR CR LF makes two. A known escape sequence becomes
    // one key with ASCII 00. An unknown one, such as ESC [ Z, comes out as separate keys, so no
    // byte of it is lost.
    const Case cases[] = {
        {"a1", "61/1E 31/02 "},
        {"0\n", "30/0B 0D/1C "},
        {"0\r\n1\r", "30/0B 0D/1C 31/02 0D/1C "},
        {"\n\n", "0D/1C 0D/1C "},
        {"\r\r\n", "0D/1C 0D/1C "},
        {"\x7f\x08", "08/0E 08/0E "},
        {"\x03", "03/2E "},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "00/48 00/50 00/4D 00/4B "},
        {"\x1bOP\x1b[15~\x1b[21~", "00/3B 00/3F 00/44 "},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[H\x1b[F", "00/49 00/51 00/52 00/53 00/47 00/4F "},
        {"\x1b", "1B/01 "},
        {"\x1b\x1b", "1B/01 1B/01 "},
        {"\x1bn", "1B/01 6E/31 "},
        {"\x1b[Z", "1B/01 5B/1A 5A/2C "},
        {"\x1b[99~", "1B/01 5B/1A 39/0A 39/0A 7E/29 "},
        {"\xe9", "E9/00 "},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(decode(c.bytes)), c.keys) << testing::PrintToString(c.bytes);
}

// Every key name of the table of keys in docs/running.md is one the
// notation takes (HH and STATE stand for a value there).
TEST(KeyNames, TheTableOfKeysNamesOnlyKeysThatParse) {
    std::ifstream page(std::string(PCMAINT_SOURCE_DIR) + "/docs/running.md");
    bool in_table = false;
    int names = 0;
    for (std::string line; std::getline(page, line);) {
        if (line == "## Keys") in_table = true;
        else if (in_table && line.starts_with("## ")) break;
        // Only table rows whose first cell opens with a backtick are searched, which passes over
        // the heading row and prose.
        if (!in_table || !line.starts_with("| `")) continue;
        const std::regex name("`(<[^>`]*>)`");
        for (std::sregex_iterator m(line.begin(), line.end(), name), end; m != end; ++m) {
            std::string key = (*m)[1];
            // The placeholders must become real values before parsing: <xHH>, for example, turns
            // into <x41>.
            key = std::regex_replace(key, std::regex("HH"), "41");
            key = std::regex_replace(key, std::regex("STATE"), "ready");
            EXPECT_NO_THROW(host::parse_keys(key)) << key;
            ++names;
        }
    }
    // A page that cannot be opened yields no lines, and a renamed heading yields no names. Without
    // this check the test would then pass having tested nothing.
    EXPECT_GT(names, 0) << "no table of keys in docs/running.md";
}

TEST(StdinKeys, TakesNoByteBeforeItIsAsked) {
    int reads = 0;
    // An x begins neither a line end nor an escape sequence, so one byte is enough to decide the
    // key and each call to next should cost exactly one read.
    host::ByteKeys keys([&]() -> int { return ++reads <= 3 ? 'x' : -1; });
    EXPECT_EQ(reads, 0);
    keys.next();
    EXPECT_EQ(reads, 1);
    keys.next();
    EXPECT_EQ(reads, 2);
}

}  // namespace
