// The probe's answers of the DOS console functions, which the virtual AT's
// console and the boot diskette's DOS layer give alike (one set of rules
// serves both): the tests of each hold its own answers to this table.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <utility>

namespace testsupport {

using ProbeAnswer = std::pair<const char*, const char*>;

inline constexpr ProbeAnswer dos_console_answers[] = {
    // 02h keeps the cell's attribute.
    {"int21.02.output", "al=58 cursor=1601 cell=1E58"},
    // TAB, Backspace, CR, and the wrap after column 79.
    {"int21.02.controls", "tab=1608 bs=1604 cr=1600 wrap=1700 cell=0757"},
    // 01h echoes, 07h does not.
    {"int21.01.echo", "al=61 cursor=1601 cell=0761"},
    {"int21.07.no-echo", "al=62 cursor=1600"},
    // 08h: an extended key's 00h, 0Bh's FFh for the scan code owed, the code.
    {"int21.08.extended", "al=00 status=FF then=3B"},
    {"int21.0B.none", "al=00"},
    // 0Ah: Backspace rubs out, Enter is stored as CR after the count and
    // echoed as CR alone; Esc empties the line on a fresh row; a capacity
    // of 3 takes 2 characters.
    {"int21.0A.backspace", "n=03 text=616264 after=0D cursor=1600"},
    {"int21.0A.esc", "n=01 text=78 after=0D cursor=1700"},
    {"int21.0A.full", "n=02 text=6162 after=0D cursor=1600"},
    // 0Ch flushes, then runs 08h or 0Ah.
    {"int21.0C.08", "al=63"},
    {"int21.0C.0A", "n=02 text=6869 after=0D cursor=1600"},
    // A line feed on the bottom row scrolls; the new row takes the
    // attribute under the cursor.
    {"int21.02.scroll", "cursor=1800 above=1E53 new=1E20"},
    {"int21.0A.ctrl-c", "end=break row=ab^C"},
    {"int21.0A.ctrl-break", "end=break row=ab^C"},
    {"int21.08.ctrl-break", "end=break row=08h:^C"},
    {"int21.4C.exit", "end=exit-42"},
    {"system.restart", "end=restart"},
};

// Each probe of `expected` is in `got`, with that answer.
inline void expect_answers(const std::map<std::string, std::string>& got, std::span<const ProbeAnswer> expected) {
    for (const auto& [probe, answer] : expected) {
        const auto it = got.find(probe);
        ASSERT_NE(it, got.end()) << probe;
        EXPECT_EQ(it->second, answer) << probe;
    }
}

}  // namespace testsupport
