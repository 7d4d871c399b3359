/*
 * Checks where the emulated keyboard takes its keys from and in which order: its own queue first,
 * then the host. Keys reach that queue by push or by a poll of the host's type-ahead, while script
 * keys are handed over just when a read has to wait. The later tests put counting hosts in place
 * of the fixture's own and watch how often DOS output, pending and flush ask them for keys.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "machine/keyboard.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "tests/machine/system_fixture.h"

using coretest::CoreMachine;
using machine::EndReason;
using machine::Keystroke;

TEST(Keyboard, ReadTakesTheQueueFirstThenWaitsOnTheHost) {
    CoreMachine m;
    m.host.keys.push_back({'h', 0x23, false});
    m.m->keyboard().push({'q', 0x10, false});
    EXPECT_EQ(m.m->keyboard().read().ascii, 'q');
    Keystroke k = m.m->keyboard().read();
    EXPECT_EQ(k.ascii, 'h');
    EXPECT_EQ(k.scan, 0x23);
}

TEST(Keyboard, NoKeysLeftEndsTheRun) {
    CoreMachine m;
    // With the queue empty and no script key to wait for, read does not return: the run ends with
    // keys_exhausted, and having no host at all comes to the same.
    EXPECT_EQ(coretest::ends_program([&] { m.m->keyboard().read(); }).reason, EndReason::keys_exhausted);
    m.m->set_host(nullptr);
    EXPECT_EQ(coretest::ends_program([&] { m.m->keyboard().read(); }).reason, EndReason::keys_exhausted);
}

TEST(Keyboard, ScriptKeysAreNeverPendingTypeAheadIs) {
    CoreMachine m;
    m.host.type("ab");
    EXPECT_FALSE(m.m->keyboard().pending());
    m.host.typeahead.push_back({'t', 0x14, false});
    // Asking pending polls the host and moves the key it gives into the queue, so 't' is read
    // below before the script's 'a', though 'a' was typed first.
    EXPECT_TRUE(m.m->keyboard().pending());
    EXPECT_EQ(m.m->keyboard().queued(), 1u);  // taken into the queue
    Keystroke k;
    ASSERT_TRUE(m.m->keyboard().peek(k));
    EXPECT_EQ(k.ascii, 't');
    EXPECT_EQ(m.m->keyboard().read().ascii, 't');
    EXPECT_EQ(m.m->keyboard().read().ascii, 'a');
}

TEST(Keyboard, FlushDropsTheQueueAndTheHostsTypeAhead) {
    CoreMachine m;
    m.m->keyboard().push({'1', 2, false});
    m.host.typeahead.push_back({'2', 3, false});
    m.host.type("k");
    m.m->keyboard().flush();
    EXPECT_FALSE(m.m->keyboard().pending());
    EXPECT_TRUE(m.host.typeahead.empty());
    EXPECT_EQ(m.m->keyboard().read().ascii, 'k');  // a script key is not type-ahead
}

TEST(Keyboard, Int16GivesAsciiAndScanAtOnce) {
    CoreMachine m;
    m.host.keys.push_back({0x0D, 0x1C, false});
    m.host.extended(0x48);
    m.host.ctrl_break();
    m.take_trace();
    platform::Regs r;
    platform::int16(r);
    EXPECT_EQ(r.al, 0x0D);
    EXPECT_EQ(r.ah, 0x1C);
    // AH carries the function number in and the scan code out, so without clearing it the next
    // call would ask for function 1Ch rather than 0.
    r = {};
    platform::int16(r);
    EXPECT_EQ(r.al, 0x00);
    EXPECT_EQ(r.ah, 0x48);
    r = {};
    platform::int16(r);  // Ctrl-Break: the zero word, no break
    EXPECT_EQ(r.ax(), 0);
    EXPECT_EQ(m.take_trace(),
              "{\"dev\":\"kbd\",\"ah\":0,\"ret\":{\"ah\":28,\"al\":13}}\n"
              "{\"dev\":\"kbd\",\"ah\":0,\"ret\":{\"ah\":72,\"al\":0}}\n"
              "{\"dev\":\"kbd\",\"ah\":0,\"ret\":{\"ah\":0,\"al\":0}}\n");
}

// The BIOS empties its buffer when Ctrl-Break is typed: the keys typed
// ahead of it are gone, and the break's zero word is what comes next.
TEST(Keyboard, CtrlBreakDropsTheKeysTypedAheadOfIt) {
    CoreMachine m;
    m.m->keyboard().push({'1', 2, false});
    m.host.typeahead.push_back({'2', 3, false});
    m.host.typeahead.push_back({0, 0, true});
    m.host.typeahead.push_back({'3', 4, false});
    // Looking for a break draws in the host's type-ahead: '1' and '2' go when the break arrives,
    // which leaves the break and '3', two entries.
    EXPECT_TRUE(m.m->keyboard().break_waiting());
    EXPECT_EQ(m.m->keyboard().queued(), 2u);
    platform::Regs r;
    platform::int16(r);
    EXPECT_EQ(r.ax(), 0);
    EXPECT_EQ(m.m->keyboard().read().ascii, '3');
    m.m->keyboard().push({'4', 5, false});
    // A pushed break empties the queue just as a polled one does: '4' goes and the break alone
    // stays.
    m.m->keyboard().push({0, 0, true});
    EXPECT_EQ(m.m->keyboard().queued(), 1u);
}

// A host that gives keys only when asked (a script) is never polled for
// type-ahead nor ticked; any other host is, at every character DOS writes.
struct CountingHost : machine::Host {
    CountingHost() = default;
    explicit CountingHost(KeysOnlyWhenAsked script) : Host(script) {}
    int polls = 0, ticks = 0;
    bool wait_key(machine::Machine&, Keystroke&) override { return false; }
    bool poll_key(machine::Machine&, Keystroke&) override {
        ++polls;
        return false;
    }
    void tick(machine::Machine&) override { ++ticks; }
};
struct CountingScript : CountingHost {
    CountingScript() : CountingHost(KeysOnlyWhenAsked{}) {}
};

TEST(Keyboard, AScriptHostIsNeverPolledNorTicked) {
    CountingScript script;
    CountingHost live;
    // The cast gives both list entries one pointer type, which the braced list needs for its type
    // to be deduced.
    for (CountingHost* host : {static_cast<CountingHost*>(&script), &live}) {
        const bool is_script = host == &script;
        CoreMachine m;
        m.m->set_host(host);
        for (uint8_t ch : {'o', 'k'}) {
            platform::Regs r;
            r.ah = 0x02;
            r.dl = ch;
            platform::int21(r);
        }
        EXPECT_EQ(m.row(0), "ok");
        // One poll and one tick for each of the two characters; pending then adds the third poll
        // below.
        EXPECT_EQ(host->polls, is_script ? 0 : 2);
        EXPECT_EQ(host->ticks, is_script ? 0 : 2);
        EXPECT_FALSE(m.m->keyboard().pending());
        EXPECT_EQ(host->polls, is_script ? 0 : 3);
        m.m->set_host(nullptr);
    }
}

// A host with a look flag is asked between the program's waits only while
// its flag is up, and then as any other host.
struct FlaggedHost : CountingHost {
    std::atomic<unsigned> flag{0};
    FlaggedHost() { set_look_flag(&flag); }
};

TEST(Keyboard, AHostWithALookFlagIsAskedOnlyWhileItIsUp) {
    for (unsigned up : {0u, 1u}) {
        FlaggedHost host;
        host.flag = up;
        CoreMachine m;
        m.m->set_host(&host);
        platform::Regs r;
        r.ah = 0x02;
        r.dl = 'a';
        platform::int21(r);
        EXPECT_EQ(m.row(0), "a");
        EXPECT_EQ(host.polls, up ? 1 : 0) << up;
        EXPECT_EQ(host.ticks, up ? 1 : 0) << up;
        EXPECT_FALSE(m.m->keyboard().pending());
        m.m->keyboard().flush();
        // With the flag up, the character, pending and flush each poll once, which makes three.
        EXPECT_EQ(host.polls, up ? 3 : 0) << up;
        m.m->set_host(nullptr);
    }
}
