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

}  // namespace

TEST(SetupStream, LineFeedGoesOutAsCarriageReturnLineFeed) {
    testsupport::TempMachine m(options_with(base_cmos()));
    std::string trace;
    host::RunResult r = m.run(two_lines_main, "", "", &trace, trace_dos);
    std::string bytes;
    size_t at = 0;
    const std::string tag = "{\"dev\":\"dos\",\"ah\":2,\"dl\":";
    while ((at = trace.find(tag, at)) != std::string::npos) {
        at += tag.size();
        bytes += char(std::stoi(trace.substr(at, 4)));
    }
    EXPECT_EQ(bytes, "ab\r\n\r\n42\tx");
    EXPECT_EQ(row_text(r.final_screen, 0), "ab");
    EXPECT_EQ(row_text(r.final_screen, 1), "");
    EXPECT_EQ(row_text(r.final_screen, 2), "42      x");
    EXPECT_EQ(r.final_screen.cursor_row, 2);
    EXPECT_EQ(r.final_screen.cursor_col, 9);
}
