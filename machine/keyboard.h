// The keyboard queue of BIOS keystrokes (ASCII, scan code).
#pragma once
#include <cstdint>
#include <deque>

#include "machine/host_link.h"
#include "machine/trace.h"
#include "platform/regs.h"

namespace machine {

class Keyboard {
public:
    explicit Keyboard(Trace& trace, HostLink& host);

    // BIOS INT 16h function 00h (no break check: Ctrl-Break reads 0000h;
    // the break stays raised for DOS's next check, as DOS's Ctrl-Break
    // handler keeps it).
    void int16(platform::Regs& r);

    // Waits for a keystroke: the queue first, then the host. Ends the run
    // (keys_exhausted) when the host has none left.
    Keystroke read();
    // A keystroke waits (queue or the host's type-ahead); takes nothing.
    bool pending();
    // Looks at the waiting keystroke without taking it.
    bool peek(Keystroke& key);
    // The same, of the queue alone: for a look right after break_waiting,
    // which has taken in all the host's type-ahead.
    bool peek_queued(Keystroke& key) const {
        if (queue_.empty()) return false;
        key = queue_.front();
        return true;
    }
    // A Ctrl-Break was typed and waits anywhere in the buffer (the BIOS
    // raises the break at once, whatever is queued before it), or was read
    // through INT 16h since DOS last looked. DOS asks at every character
    // it writes, so this is inline.
    bool break_waiting() {
        // The BIOS sees a Ctrl-Break when it is typed, so take in all the
        // type-ahead the host holds.
        if (host_.types_ahead()) take_type_ahead();
        // A Ctrl-Break empties the queue before it goes in: one waiting is first.
        return break_raised_ || (!queue_.empty() && queue_.front().ctrl_break);
    }
    // Nothing is queued or raised, and no type-ahead can have come in:
    // break_waiting would find nothing, and a look at the queue neither.
    bool nothing_waiting() const { return !break_raised_ && queue_.empty() && !host_.types_ahead(); }
    // Discards the queue, the host's type-ahead and a raised break.
    void flush();
    size_t queued() const { return queue_.size(); }
    // A key typed: into the buffer. A Ctrl-Break empties the buffer first,
    // as the BIOS does when it is typed; its zero word stays.
    void push(const Keystroke& key);

private:
    void take_type_ahead();

    Trace& trace_;
    HostLink& host_;
    std::deque<Keystroke> queue_;
    bool break_raised_ = false;  // a Ctrl-Break taken through INT 16h
};

}  // namespace machine
