// setup on QEMU's BIOS and on the virtual AT with QEMU's CMOS in the
// folder: the same key scripts, a snapshot before every key, the same
// screens cell for cell; the recording lands in the same registers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/encodings.h"
#include "setup/setup.h"
#include "tests/real_bios/qemu_run.h"

namespace {


struct Script {
    const char* name;
    std::string keys;
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<Enter>";
    return s;
}

// The emulators' clocks run from the start the virtual AT's stands still
// at: the time their form shows may be later by the seconds the run took.
// Takes our time into their screen where it is that much later, so the
// rest is compared cell for cell.
host::Snapshot clock_aligned(const host::Snapshot& ours, host::Snapshot qemu, int most_later = 30) {
    for (size_t r = 0; r < 25; ++r) {
        const size_t at = ours.raw_rows[r].find("Time = ");
        if (at == std::string::npos || qemu.raw_rows[r].compare(0, at + 7, ours.raw_rows[r], 0, at + 7) != 0) continue;
        auto seconds = [at](const std::string& row) {
            return std::stoi(row.substr(at + 7, 2)) * 3600 + std::stoi(row.substr(at + 10, 2)) * 60 +
                   std::stoi(row.substr(at + 13, 2));
        };
        const int later = seconds(qemu.raw_rows[r]) - seconds(ours.raw_rows[r]);
        if (later < 0 || later > most_later) continue;
        for (size_t c = at + 7; c < at + 15; ++c) qemu.raw_rows[r][c] = ours.raw_rows[r][c];
    }
    return qemu;
}

class SetupOnQemu : public ::testing::TestWithParam<Script> {};

TEST_P(SetupOnQemu, GivesTheVirtualAtsScreensAndRegisters) {
    if (!realbios::have_qemu()) GTEST_SKIP() << "qemu-system-i386 is not installed";
    testsupport::MachineOptions o;
    o.cmos = realbios::qemu_cmos(o);
    testsupport::TempMachine ours_machine(o), qemu_machine(o);
    const std::string keys = realbios::snap_every_key(GetParam().keys);
    host::RunResult ours = ours_machine.run(setup_main, keys);
    realbios::QemuRun qemu = realbios::run_on_qemu(qemu_machine, "SETUP.COM", keys);
    realbios::expect_same_screens(ours, qemu.result, {},
                                  [](const host::Snapshot& want, host::Snapshot got) { return clock_aligned(want, got); });
    if (ours.reason == machine::EndReason::restart) {
        const std::array<uint8_t, 64> recorded = ours_machine.cmos();
        for (int reg = 0x10; reg <= 0x2F; ++reg)
            EXPECT_EQ(int(qemu.cmos_after[size_t(reg)]), int(recorded[size_t(reg)])) << "register " << std::hex << reg;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SetupOnQemu,
    ::testing::Values(Script{"Form", "<Ctrl-C>"},
                      Script{"FieldEdits", enters(2) + "<Space>" + enters(4) + "<Space><Space><Up><Up><Down>" +
                                               enters(3) + "<Space><Ctrl-C>"},
                      Script{"RecordingAndRestart", enters(6) + "<Space>" + enters(3) + "<Space><Space><Esc>Y"}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct BochsCase {
    pcmachine::BochsBios bios;
    Script script;
};
void PrintTo(const BochsCase& c, std::ostream* os) { *os << c.script.name; }

// Bochs loads the folder's CMOS (its copy, made by bochs_cmos), so the form
// shows the folder's configuration, but for drive A, which the copy makes
// the 1.44 MB drive that boots the diskette (a type the form shows as
// blanks), and the video bits of the equipment byte, which Bochs's VGA
// sets to 00 (an EGA or VGA) at its start. The Bochs BIOS also holds
// another byte at F800:004Ah than the folder's 32h, one of the machines
// whose fixed-disk types the form takes up to 15 only.
std::vector<realbios::Difference> on_bochs(pcmachine::BochsBios bios) {
    std::vector<realbios::Difference> d = {
        {4, "  3 FDD: A = 2HD         B = ***", "  3 FDD: A =             B = ***"},
        {8, "  5 Video Card: Color/Graphic Card 80 COL", "  5 Video Card: Reserved / EGA Card"},
    };
    if (bios == pcmachine::BochsBios::bochs)
        d.push_back({20, "  Change drive type by entering drive type number (1-47),",
                     "  Change drive type by entering drive type number (1-15),"});
    return d;
}

// What the virtual AT recorded, as Bochs records it: drive A as the blanks
// its form showed ("not installed"), and the checksum over that.
std::array<uint8_t, 64> as_recorded_on_bochs(std::array<uint8_t, 64> r) {
    namespace cmos = platform::cmos;
    r[0x10] &= 0x0F;
    const uint16_t sum = cmos::config_checksum(&r[cmos::checksum_first]);
    r[cmos::checksum_high] = uint8_t(sum >> 8);
    r[cmos::checksum_high + 1] = uint8_t(sum);
    return r;
}

class SetupOnBochs : public ::testing::TestWithParam<BochsCase> {};

TEST_P(SetupOnBochs, ShowsAndRecordsTheFoldersCmosAsTheVirtualAt) {
    if (!realbios::have_bochs()) GTEST_SKIP() << "bochs is not installed";
    testsupport::TempMachine ours_machine, bochs_machine;
    const std::string keys = realbios::snap_every_key(GetParam().script.keys);
    host::RunResult ours = ours_machine.run(setup_main, keys);
    realbios::QemuRun bochs = realbios::run_on_bochs(bochs_machine, GetParam().bios, "SETUP.COM", keys);
    std::vector<realbios::Difference> differences = on_bochs(GetParam().bios);
    // The form's help for the fixed-disk fields shows only where a script goes there.
    if (ours.reason != machine::EndReason::restart && differences.size() > 2) differences.pop_back();
    realbios::expect_same_screens(ours, bochs.result, differences,
                                  [](const host::Snapshot& want, host::Snapshot got) { return clock_aligned(want, got); });
    if (ours.reason == machine::EndReason::restart) {
        const std::array<uint8_t, 64> recorded = as_recorded_on_bochs(ours_machine.cmos());
        for (int reg = 0x10; reg <= 0x2F; ++reg)
            EXPECT_EQ(int(bochs.cmos_after[size_t(reg)]), int(recorded[size_t(reg)])) << "register " << std::hex << reg;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SetupOnBochs,
    ::testing::Values(BochsCase{pcmachine::BochsBios::bochs, {"FormBochsBios", "<Ctrl-C>"}},
                      BochsCase{pcmachine::BochsBios::seabios, {"FormSeaBios", "<Ctrl-C>"}},
                      BochsCase{pcmachine::BochsBios::bochs,
                                {"RecordingBochsBios", enters(6) + "<Space>" + enters(3) + "<Space><Space><Esc>Y"}}),
    [](const ::testing::TestParamInfo<BochsCase>& info) { return std::string(info.param.script.name); });

}  // namespace

namespace {

// The host's time zone, for one test.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (was_)
            setenv("TZ", was_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> was_;
};

struct ZoneCase {
    const char* zone;
    int month;
};

// Bochs's clock starts at the folder's time and keeps the time setup sets,
// whatever the host's time zone and its daylight saving: a zone without
// it, one in its summer time, one in its winter time.
TEST(SetupOnBochs, TheClockStartsAtTheFoldersTimeAndKeepsTheTimeSet) {
    if (!realbios::have_bochs()) GTEST_SKIP() << "bochs is not installed";
    const ZoneCase cases[] = {{"UTC", 1}, {"Europe/Berlin", 7}, {"America/New_York", 1}};
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " month " + std::to_string(c.month));
        ZoneForTest zone(c.zone);
        testsupport::MachineOptions o;
        o.clock = std::chrono::sys_days{std::chrono::year{1991} / c.month / 15} + std::chrono::hours{8};
        testsupport::TempMachine tm(o);
        realbios::QemuRun bochs =
            realbios::run_on_bochs(tm, pcmachine::BochsBios::bochs, "SETUP.COM", "<snap><Enter>101112<Enter><Esc>Y");
        ASSERT_EQ(bochs.result.reason, machine::EndReason::restart);
        const std::string shown = bochs.result.snaps[0].raw_rows[2].substr(0, 19);
        EXPECT_EQ(shown.substr(0, 16), "  2 Time = 08:00") << shown;
        const std::array<uint8_t, 64>& r = bochs.cmos_after;
        EXPECT_EQ(int(r[4]), 0x10) << "hours";
        EXPECT_EQ(int(r[2]), 0x11) << "minutes";
        EXPECT_GE(int(r[0]), 0x12) << "seconds";
        EXPECT_LE(int(r[0]), 0x19) << "seconds";
    }
}

}  // namespace
