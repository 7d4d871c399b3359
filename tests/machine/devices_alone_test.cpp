// Devices built as the machine wires them, but on their own: a trace, a
// host link and in-memory state, no machine and no folder.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <sstream>

#include "machine/clock.h"
#include "machine/cmos.h"
#include "machine/dos_console.h"
#include "machine/keyboard.h"
#include "machine/storage.h"
#include "machine/video.h"

namespace {

using namespace machine;

struct KeysLink : HostLink {
    std::deque<Keystroke> keys;
    int beeps = 0;
    bool wait_key(Keystroke& key) override {
        if (keys.empty()) return false;
        key = keys.front();
        keys.pop_front();
        return true;
    }
    bool poll_key(Keystroke&) override { return false; }
    void busy_wait(uint64_t) override {}
    void beep() override { ++beeps; }
};

TEST(DevicesAlone, DosConsoleWritesOnItsVideoAndReadsItsKeyboard) {
    std::ostringstream out;
    Trace trace;
    trace.set_output(&out);
    trace.set_devices(1u << int(Device::dos));
    KeysLink link;
    link.keys.push_back({'x', 0x2D});
    Video video(trace, VideoKind::color);
    Keyboard keyboard(trace, link);
    DosConsole dos(trace, video, keyboard, link);

    platform::Regs r;
    for (uint8_t ch : {uint8_t('A'), uint8_t('B'), uint8_t(7)}) {
        r.ah = 0x02;
        r.dl = ch;
        dos.int21(r, nullptr);
    }
    EXPECT_EQ(video.cell(0, 0).ch, 'A');
    EXPECT_EQ(video.cell(0, 1).ch, 'B');
    EXPECT_EQ(video.cursor_col(), 2);
    EXPECT_EQ(link.beeps, 1);  // BEL

    r.ah = 0x08;
    dos.int21(r, nullptr);
    EXPECT_EQ(r.al, 'x');
    EXPECT_NE(out.str().find("{\"dev\":\"dos\",\"ah\":8"), std::string::npos) << out.str();
}

TEST(DevicesAlone, CmosOverMemoryFollowsItsClock) {
    using namespace std::chrono;
    Trace trace;
    const sys_seconds start = sys_days{year{1987} / 12 / 25} + hours{10};
    Clock clock(trace, {}, start);  // no offset file: nothing kept beyond the run
    std::vector<uint8_t> regs(64, 0);
    regs[0x12] = 0x20;
    MemoryStorage storage(regs);
    Cmos cmos(clock, storage);
    clock.on_set([&] { cmos.clock_changed(); });

    EXPECT_EQ(cmos.reg(0x12), 0x20);
    EXPECT_EQ(cmos.reg(0x04), 0x10);  // the clock's hours, in BCD
    cmos.select(0x92);                // bit 7, the NMI mask, is no register bit
    cmos.write_data(0x30);
    EXPECT_EQ(storage.bytes()[0x12], 0x30);

    cmos.set_reg(0x04, 0x23);  // the clock is set, and the image follows it
    EXPECT_EQ(clock.now(), start + hours{13});
    EXPECT_EQ(storage.bytes()[0x04], 0x23);
    EXPECT_EQ(storage.bytes()[0x32], 0x19);
}

}  // namespace
