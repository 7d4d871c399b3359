// The beat that paces the terminal's looks during work.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/terminal_beat.h"

using host::TerminalBeat;

namespace {

// Takes beats of `taker` until `count` have come; false if they stop
// coming (seconds, not the beat's milliseconds: a loaded host is slow).
bool beats_come(TerminalBeat& beat, TerminalBeat::Taker taker, int count) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int got = 0; got < count;) {
        if (beat.take(taker))
            ++got;
        else if (std::chrono::steady_clock::now() > until)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(TerminalBeat, EachTakerHasABeatAtOnce) {
    TerminalBeat beat(std::chrono::milliseconds(5));
    EXPECT_TRUE(beat.take(TerminalBeat::poll));
    EXPECT_TRUE(beat.take(TerminalBeat::tick));
}

// One taker's beats go on while the other takes none (during work the
// type-ahead is not read while keys are pending).
TEST(TerminalBeat, BeatsGoOnForATakerWhileTheOtherTakesNone) {
    TerminalBeat beat(std::chrono::milliseconds(1));
    EXPECT_TRUE(beats_come(beat, TerminalBeat::tick, 20));
    EXPECT_TRUE(beat.take(TerminalBeat::poll));
    EXPECT_TRUE(beats_come(beat, TerminalBeat::poll, 20));
}

// Left alone the beat sleeps until a flag is taken, then beats again.
TEST(TerminalBeat, BeatsAgainAfterSleepingUntouched) {
    TerminalBeat beat(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(beat.take(TerminalBeat::poll));
    EXPECT_TRUE(beats_come(beat, TerminalBeat::poll, 3));
}

// It ends however its thread waits: untouched, between beats, or with a
// long interval to go (one that did not would hang here).
TEST(TerminalBeat, EndsWhateverItsThreadWaitsFor) {
    { TerminalBeat untouched(std::chrono::milliseconds(5)); }
    {
        TerminalBeat taken(std::chrono::milliseconds(5));
        taken.take(TerminalBeat::poll);
    }
    {
        TerminalBeat slow(std::chrono::hours(1));
        slow.take(TerminalBeat::tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace
