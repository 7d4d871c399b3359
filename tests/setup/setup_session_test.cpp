// A whole session: every item changed and recorded, and a session broken
// off with Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "setup/cmos_encoding.h"
#include "tests/setup/setup_scenario.h"

using namespace setup_test;

namespace {

const char* const every_item_changed =
    "03151999<Enter>"                // date
    "083000<Enter>"                  // time
    "<Space><Space><Space><Enter>"   // A: "***"
    "<Space><Space><Enter>"          // B: "2HD"
    "47<Enter>"                      // C: type 47
    "16<Enter>"                      // D: type 16
    "<Space><Space><Space><Enter>"   // video: monochrome
    "<Space><Space><Enter>"          // main memory: 512
    "1024<Enter>"                    // extended memory
    "<Space><Space>";                // coprocessor: not installed

CmosImage recorded_image() {
    CmosImage r = base_cmos();
    r[0x10] = 0x02;
    r[0x12] = 0xFF;
    r[0x19] = 0x2F;
    r[0x1A] = 0x10;
    r[0x14] = 0x71;
    r[0x15] = 0x00;
    r[0x16] = 0x02;
    r[0x17] = 0x00;
    r[0x18] = 0x04;
    r[0x30] = 0x00;
    r[0x31] = 0x04;
    seal(r);
    return r;
}

// What the machine-folder tool says of the folder; empty without the tool.
std::string pcmachine_show(const std::filesystem::path& dir) {
    std::filesystem::path tool = std::filesystem::path(PCMAINT_BINARY_DIR) / "tools/pcmachine/pcmachine";
    if (!std::filesystem::exists(tool)) return {};
    std::string command = "'" + tool.string() + "' show '" + dir.string() + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(SetupSession, EveryItemChangedRecordedAndShownAgain) {
    testsupport::MachineOptions o = options_with(base_cmos());
    o.clock.reset();  // the machine's own clock, kept in the folder
    testsupport::TempMachine m(o);
    std::string trace;
    host::RunResult r =
        run_setup(m, std::string(every_item_changed) + "<Esc><snap>Y", &trace, trace_clock | trace_port);
    ASSERT_EQ(r.reason, machine::EndReason::restart);
    EXPECT_EQ(r.exit_status, 0);

    // Both extended types cleared first, then written, then 12h.
    const std::vector<PortOp> types = {
        {true, 0x70, 0x19}, {true, 0x71, 0x00}, {true, 0x70, 0x1A}, {true, 0x71, 0x00}, {true, 0x70, 0x19},
        {true, 0x71, 0x2F}, {true, 0x70, 0x1A}, {true, 0x71, 0x10}, {true, 0x70, 0x12}, {true, 0x71, 0xFF},
    };
    std::vector<PortOp> ops = port_ops(trace);
    EXPECT_NE(std::search(ops.begin(), ops.end(), types.begin(), types.end()), ops.end());

    const host::Snapshot& form = r.snaps[0];
    EXPECT_EQ(cells(form, 0, 11, 10), "03:15:1999");
    EXPECT_EQ(cells(form, 4, 13, 3), "***");
    EXPECT_EQ(cells(form, 4, 29, 3), "2HD");
    EXPECT_EQ(cells(form, 6, 18, 3), "47 ");
    EXPECT_EQ(cells(form, 6, 34, 3), "16 ");
    EXPECT_EQ(cells(form, 8, 16, 25), "Monochrome Card    80 COL");
    EXPECT_EQ(cells(form, 10, 28, 3), "512");
    EXPECT_EQ(cells(form, 12, 28, 5), "1024 ");
    EXPECT_EQ(cells(form, 14, 23, 14), "Not Installed ");

    std::vector<ClockCall> dates = clock_calls(trace, 5);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0], (ClockCall{5, 0x19, 0x99, 0x03, 0x15}));
    std::vector<ClockCall> times = clock_calls(trace, 3);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], (ClockCall{3, 0x08, 0x30, 0x00, 0x00}));

    // The file holds exactly the configuration the form showed.
    CmosImage stored = m.cmos();
    CmosImage expected = recorded_image();
    for (int reg = 0x10; reg <= 0x31; ++reg) EXPECT_EQ(stored[reg], expected[reg]) << std::hex << reg;
    uint16_t sum = platform::cmos::config_checksum(stored.data() + platform::cmos::checksum_first);
    EXPECT_EQ(stored[0x2E], sum >> 8);
    EXPECT_EQ(stored[0x2F], sum & 0xFF);

    // The next run shows it back, and the clock runs on from what was typed.
    host::RunResult again = run_setup(m, "");
    const host::Snapshot& s = again.final_screen;
    EXPECT_EQ(cells(s, 0, 11, 10), "03:15:1999");
    EXPECT_EQ(cells(s, 2, 11, 7), "08:30:0");
    EXPECT_EQ(cells(s, 4, 13, 3), "***");
    EXPECT_EQ(cells(s, 4, 29, 3), "2HD");
    EXPECT_EQ(cells(s, 6, 18, 3), "47 ");
    EXPECT_EQ(cells(s, 6, 34, 3), "16 ");
    EXPECT_EQ(cells(s, 8, 16, 25), "Monochrome Card 80       ");
    EXPECT_EQ(cells(s, 10, 28, 3), "512");
    EXPECT_EQ(cells(s, 12, 28, 5), "1024 ");
    EXPECT_EQ(cells(s, 14, 23, 13), "Not Installed");

    std::string shown = pcmachine_show(m.dir());
    if (shown.empty()) GTEST_SKIP() << "pcmachine not built";
    for (const char* line : {"diskette A: none", "fixed disk C: type 47", "fixed disk D: type 16",
                             "coprocessor (bit 1): not installed", "video (bits 5-4 = 11b)", "base memory: 512 KB",
                             "extended memory: 1024 KB (30h/31h: 1024 KB)", ": matches the sum of 10h-2Dh",
                             "clock registers: 1999-03-15 08:30:0"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }
}

TEST(SetupSession, CtrlCLeavesTheConfigurationAndTheClockAsLastSet) {
    testsupport::MachineOptions o = options_with(base_cmos());
    o.clock.reset();
    testsupport::TempMachine m(o);
    std::string trace;
    // The date is set on leaving its field; the time typed is never left.
    host::RunResult r = run_setup(m, std::string(every_item_changed) + "<Enter><Enter>0945<Ctrl-C>", &trace, trace_clock);
    EXPECT_EQ(r.reason, machine::EndReason::ctrl_break);
    EXPECT_EQ(r.exit_status, 130);
    EXPECT_EQ(clock_calls(trace, 3).size(), 1u);  // the first pass through the time field
    std::vector<ClockCall> dates = clock_calls(trace, 5);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[1].cl, 0x99);

    CmosImage stored = m.cmos();
    CmosImage base = base_cmos();
    for (int reg = 0x10; reg <= 0x31; ++reg) EXPECT_EQ(stored[reg], base[reg]) << std::hex << reg;

    host::RunResult again = run_setup(m, "");
    EXPECT_EQ(cells(again.final_screen, 0, 11, 10), "03:15:1999");
    EXPECT_EQ(cells(again.final_screen, 2, 11, 7), "08:30:0");  // as set on the first pass
    EXPECT_EQ(cells(again.final_screen, 4, 13, 3), "2HD");
}
