// The DOS build's own formatter, compiled for the host over a DOS function
// 02h that collects what it is given.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"

namespace {
// Captures what std_printf sends to DOS and compares it with exact text. The int21 defined here
// adds each character to this one string; print clears it, runs the formatter and returns the text
// with the count. Since the tests share the string, each run has to go through print.
std::string out;
}

namespace platform {
void int21(Regs& r, uint8_t*) {
    // On a mismatch ASSERT_EQ returns at once, so a call to another function adds nothing to the
    // text.
    ASSERT_EQ(r.ah, 0x02);
    out += char(r.dl);
}
}  // namespace platform

namespace {

struct Case {
    std::string printed;  // as DOS gets it
    int count;            // what std_printf gives back
};

template <typename... Args>
Case print(const char* format, Args... args) {
    out.clear();
    const int n = platform::std_printf(format, args...);
    // The text is copied here, so a table of several print calls keeps each result after the next
    // one clears the string.
    return {out, n};
}

TEST(DosPrintf, ConversionsWidthsAndFlags) {
    struct Row {
        Case got;
        std::string printed;
    };
    const Row rows[] = {
        {print("%d", 0), "0"},
        {print("%d", -32768), "-32768"},
        {print("%d", 2147483647), "2147483647"},
        {print("%d", int(-2147483647 - 1)), "-2147483648"},
        {print("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
        {print("%u", 4000000000u), "4000000000"},
        {print("%x %X %04x", 0xBEEFu, 0xBEEFu, 0x2Fu), "beef BEEF 002f"},
        {print("%c%c", 'A', 'z'), "Az"},
        {print("%s|%6s|%-6s|", "ab", "ab", "ab"), "ab|    ab|ab    |"},
        {print("100%%"), "100%"},
        {print("1-%d,", 47), "1-47,"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.got.printed, r.printed);
        // Count and length agree only because no row holds a newline.
        EXPECT_EQ(r.got.count, int(r.printed.size()));
    }
}

TEST(DosPrintf, NewLineGoesOutAsCrLfAndCountsOnce) {
    const Case c = print("a\nb\n");
    EXPECT_EQ(c.printed, "a\r\nb\r\n");
    // Two letters and two newlines make 4, although 6 bytes go out.
    EXPECT_EQ(c.count, 4);
}

TEST(DosPrintf, ALonePercentAtTheEndIsLeftOut) {
    const Case c = print("50%");
    EXPECT_EQ(c.printed, "50");
}

}  // namespace
