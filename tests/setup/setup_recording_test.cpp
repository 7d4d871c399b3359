// What the recording makes of the form: one table of stored images, the
// keys typed, and the registers afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "setup/cmos_encoding.h"
#include "tests/setup/setup_scenario.h"

using namespace setup_test;

namespace {

// Both lists hold pairs of register number and value. Registers left out of the second list are
// not compared, apart from the checksum and 0Bh, which are checked for every case.
struct RecordCase {
    const char* name;
    std::vector<std::pair<int, int>> stored;    // patched into the base image
    std::string keys;                           // before Esc and Y
    std::vector<std::pair<int, int>> recorded;  // registers afterwards
};

}  // namespace

TEST(SetupRecording, FormReadBackIntoRegisters) {
    const std::string to_video = path_to(7);
    const std::string to_coprocessor = path_to(10);
    // Register 14h is rebuilt from the form, not copied. In "equipment 0Ch" the stored bits 2 and
    // 3 vanish, and 23h is made of 20h for 80 columns, 02h for the coprocessor and 01h for a
    // diskette drive. Bit 6 marks a second drive, so "mono as shown" turns 33h into 73h. A disk
    // type of 15 or more puts Fh into its half of 12h; types above 15 go to 19h or 1Ah, which are
    // 0 otherwise.
    const RecordCase cases[] = {
        {"2HD and blanks", {{0x10, 0x23}}, "", {{0x10, 0x20}, {0x14, 0x23}}},
        {"*** and 2D", {{0x10, 0x01}}, "", {{0x10, 0x01}, {0x14, 0x63}}},
        {"types 32 and 3", {{0x12, 0xF3}, {0x19, 0x20}}, "", {{0x12, 0xF3}, {0x19, 0x20}, {0x1A, 0x00}}},
        {"*** and 47", {{0x12, 0x0F}, {0x1A, 0x2F}}, "", {{0x12, 0x0F}, {0x19, 0x00}, {0x1A, 0x2F}}},
        {"C type 15", {{0x12, 0xF0}, {0x19, 0x05}}, "", {{0x12, 0xF0}, {0x19, 0x00}, {0x1A, 0x00}}},
        {"C typed 15", {}, path_to(5) + "15", {{0x12, 0xF0}, {0x19, 0x00}}},
        {"D typed 3 after C 32", {}, path_to(5) + "32<Enter>3",
         {{0x12, 0xF3}, {0x19, 0x20}, {0x1A, 0x00}}},
        {"mono as shown", {{0x14, 0x33}}, "", {{0x14, 0x73}}},
        {"mono as cycled", {}, (to_video + "<Space><Space><Space>"), {{0x14, 0x73}}},
        {"40 COL", {}, (to_video + "<Space>"), {{0x14, 0x53}}},
        {"Reserved", {}, (to_video + "<Space><Space><Space><Space>"), {{0x14, 0x43}}},
        {"ext 0", {}, (path_to(9) + "0"), {{0x17, 0}, {0x18, 0}, {0x30, 0}, {0x31, 0}}},
        {"ext 384", {{0x17, 0}, {0x18, 0}, {0x30, 0}, {0x31, 0}}, (path_to(9) + "384"),
         {{0x17, 0x80}, {0x18, 0x01}, {0x30, 0x80}, {0x31, 0x01}}},
        {"second copy follows", {{0x30, 0x55}, {0x31, 0x66}}, "", {{0x30, 0x80}, {0x31, 0x01}}},
        {"equipment 0Ch", {{0x10, 0x20}, {0x14, 0x0C}},
         (to_video + "<Space><Space>" + repeat_key("<Enter>", 3) + "<Space>"), {{0x14, 0x23}}},
        {"base 256", {{0x15, 0x00}, {0x16, 0x01}}, "", {{0x15, 0x00}, {0x16, 0x01}}},
        {"base 512 cycled", {}, (path_to(8) + "<Space><Space>"), {{0x15, 0x00}, {0x16, 0x02}}},
        // A base size the form has no text for is kept as it was stored.
        {"base 027Fh kept", {{0x15, 0x7F}, {0x16, 0x02}}, "", {{0x15, 0x7F}, {0x16, 0x02}}},
        {"reserved cleared", {{0x11, 0x12}, {0x13, 0x34}, {0x1B, 0x56}, {0x2D, 0x78}}, "",
         {{0x11, 0}, {0x13, 0}, {0x1B, 0}, {0x2D, 0}}},
        {"coprocessor removed", {}, (to_coprocessor + "<Space><Space>"), {{0x14, 0x61}}},
    };
    for (const RecordCase& c : cases) {
        CmosImage regs = base_cmos();
        for (auto [reg, value] : c.stored) regs[reg] = uint8_t(value);
        // The patches change registers under the checksum, so it has to be computed again before
        // the machine starts.
        seal(regs);
        testsupport::TempMachine m(options_with(regs));
        host::RunResult r = run_setup(m, c.keys + "<Esc>Y", nullptr, 0);
        // A restart is how a recorded run ends. With another ending the registers below would mean
        // nothing, so the whole test stops here.
        ASSERT_EQ(r.reason, machine::EndReason::restart) << c.name;
        CmosImage after = m.cmos();
        for (auto [reg, value] : c.recorded) EXPECT_EQ(after[reg], value) << c.name << " register " << std::hex << reg;
        // The sum is taken over the registers as recorded, so it must fit the new contents and not
        // the image the run began with. The high byte goes to 2Eh.
        uint16_t sum = platform::cmos::config_checksum(after.data() + platform::cmos::checksum_first);
        EXPECT_EQ(after[0x2E], sum >> 8) << c.name;
        EXPECT_EQ(after[0x2F], sum & 0xFF) << c.name;
        EXPECT_EQ(after[0x0B], 0x02) << c.name;
    }
}

TEST(SetupRecording, BlankMainMemoryWritesTheStoredBytesBack) {
    CmosImage regs = base_cmos();
    // 027Fh is 639 KB, a size for which the form has no text.
    regs[0x15] = 0x7F;
    regs[0x16] = 0x02;
    seal(regs);
    testsupport::TempMachine m(options_with(regs));
    std::string trace;
    run_setup(m, "<Esc>Y", &trace, trace_port);
    std::vector<PortOp> ops = port_ops(trace);
    // Read 16h and 15h, then write 16h and 15h as they were.
    const std::vector<PortOp> expected = {
        {true, 0x70, 0x16}, {false, 0x71, 0x02}, {true, 0x70, 0x15}, {false, 0x71, 0x7F},
        {true, 0x70, 0x16}, {true, 0x71, 0x02},  {true, 0x70, 0x15}, {true, 0x71, 0x7F},
        {true, 0x70, 0x18}, {true, 0x71, 0x01},
    };
    // The search wants the ten operations as one unbroken run, so any other port access between
    // them fails the test. The last pair, the high byte of the extended size, fixes what must
    // follow the base memory bytes.
    auto at = std::search(ops.begin() + 12, ops.end(), expected.begin(), expected.end());
    EXPECT_NE(at, ops.end());
}
