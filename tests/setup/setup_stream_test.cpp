// The standard output stream the form is written through: text mode, so a
// line feed goes out as CR LF, every character through DOS function 02h.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/setup/setup_scenario.h"

using namespace setup_test;

namespace {

constexpr uint32_t trace_dos = 1u << 1;

int two_lines_main(std::string_view) {
    platform::std_printf("ab\n\n%d\tx", 42);
    return 0;
}

// The bytes of DOS function 02h in the trace, up to the first line of
// another function when `until_other` is set.
std::string dos_output(const std::string& trace, bool until_other) {
    std::string bytes;
    for (std::string_view line : trace_lines(trace, "dos")) {
        if (trace_number(line, "ah") != 2) {
            if (until_other) break;
            continue;
        }
        bytes += char(trace_number(line, "dl"));
    }
    return bytes;
}

}  // namespace

TEST(SetupStream, LineFeedGoesOutAsCarriageReturnLineFeed) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    host::RunResult r = m.run(two_lines_main, "", "", &trace, trace_dos);
    EXPECT_EQ(dos_output(trace, false), "ab\r\n\r\n42\tx");
    EXPECT_EQ(row_text(r.final_screen, 0), "ab");
    EXPECT_EQ(row_text(r.final_screen, 1), "");
    EXPECT_EQ(row_text(r.final_screen, 2), "42      x");
    EXPECT_EQ(r.final_screen.cursor_row, 2);
    EXPECT_EQ(r.final_screen.cursor_col, 9);
}

TEST(SetupStream, FormLinesGoOutAsTheyStandWithCarriageReturns) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    run_setup(m, "", &trace, trace_dos);
    // Everything before the stored values' first type-ahead flush.
    EXPECT_EQ(dos_output(trace, true),
              "  1 Date =   :  :    \r\n\r\n"
              "  2 Time =   :  :  \r\n\r\n"
              "  3 FDD: A =             B =   \r\n\r\n"
              "  4 HDD: C = Type        D = Type      \r\n\r\n"
              "  5 Video Card:                          \r\n\r\n"
              "  6 Main Memory:                     KB\r\n\r\n"
              "  7 Extended Memory:                 KB\r\n\r\n"
              "  8 80287 Coprocessor:\t             \r\n");
}
