/*
 * Serves INT 21h calls by joining the shared console rules to the machine's video, keyboard and
 * host. The inline int21 finishes simple display output itself and sends the rest here, where
 * registers become rule calls and character results go back in AL. Io passes the rules' requests
 * on to the devices. The rules keep state between calls, such as a scan code still owed, so
 * successive calls must go through the same object.
 */
#include "machine/dos_console.h"

#include "machine/keyboard.h"
#include "machine/video.h"

namespace machine {

DosConsole::DosConsole(Trace& trace, Video& video, Keyboard& keyboard, HostLink& host)
    : trace_(trace), io_{video, keyboard, host}, rules_(io_) {}

void DosConsole::Io::scroll_up(int lines, uint8_t attr) {
    video.scroll_up(0, 0, Video::rows - 1, Video::cols - 1, lines, attr);
}
void DosConsole::Io::beep() {
    ++beeps;
    host.beep();
}
Keystroke DosConsole::Io::read_key() { return keyboard.read(); }
// The rules look at the next key right after break_waiting, which took in
// what the host had typed ahead: asking the host again would find nothing.
bool DosConsole::Io::peek_key(Keystroke& k) { return keyboard.peek_queued(k); }
bool DosConsole::Io::key_pending() { return keyboard.pending(); }
bool DosConsole::Io::break_waiting() { return keyboard.break_waiting(); }
void DosConsole::Io::flush_keys() { keyboard.flush(); }
void DosConsole::Io::drop_key() { keyboard.read(); }
void DosConsole::Io::end_by_break() { end_program(EndReason::ctrl_break); }

// The line of a character written by the console's own fast path.
void DosConsole::trace_output(const platform::Regs& r) {
    trace_.whole_line(Device::dos, {{"ah", 0x02}, {"dl", r.dl}}, {{"al", r.al}});
}

// Display output: the cases the console's own fast path leaves (dos_console.h).
void DosConsole::display_output(platform::Regs& r) {
    auto line = trace_.line(Device::dos);
    line.num("ah", 0x02).num("dl", r.dl);
    // A break already typed ends the program here, before the character reaches the screen.
    rules_.check_break_waiting();
    rules_.put_char(r.dl);
    r.al = r.dl;
    line.ret({{"al", r.al}});
}

void DosConsole::other_function(platform::Regs& r, uint8_t* ds_dx) {
    const uint8_t function = r.ah;
    switch (function) {
    case 0x01: {
        auto line = trace_.line(Device::dos);
        line.num("ah", function);
        r.al = rules_.read_char(true);
        rules_.put_char(r.al);
        line.ret({{"al", r.al}});
        break;
    }
    case 0x06: {
        auto line = trace_.line(Device::dos);
        line.num("ah", function).num("dl", r.dl);
        r.al = rules_.direct_io(r.dl);
        line.ret({{"al", r.al}});
        break;
    }
    case 0x07:
    case 0x08: {
        auto line = trace_.line(Device::dos);
        line.num("ah", function);
        // Only 08h checks for a break. An extended key gives 00h now and its scan code on the next
        // read.
        r.al = rules_.read_char(function == 0x08);
        line.ret({{"al", r.al}});
        break;
    }
    case 0x0A: {
        auto line = trace_.line(Device::dos);
        line.num("ah", function);
        if (!ds_dx) break;  // no buffer: nothing to read into
        line.num("capacity", ds_dx[0]);
        rules_.buffered_input(ds_dx);
        line.num("count", ds_dx[1]);
        break;
    }
    case 0x0B: {
        auto line = trace_.line(Device::dos);
        line.num("ah", function);
        // FFh also when just the scan code of an extended key is still owed, even if the keyboard
        // has no key waiting.
        r.al = rules_.input_waiting(true) ? 0xFF : 0x00;
        line.ret({{"al", r.al}});
        break;
    }
    case 0x0C: {
        {
            // The inner block ends this trace line's scope before int21 opens one for the chained
            // function.
            auto line = trace_.line(Device::dos);
            line.num("ah", function).num("al", r.al);
            rules_.flush();
        }
        uint8_t then = r.al;
        // Only these input functions are chained; with another AL the call ends after the flush.
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
            // int21 dispatches on AH, so it holds the chained number for the call and 0Ch again
            // afterwards. With AL 08h, the read runs as 08h and leaves its character in AL.
            r.ah = then;
            int21(r, ds_dx);
            r.ah = function;
        }
        break;
    }
    case 0x4C:
        trace_.line(Device::dos).num("ah", function).num("al", r.al);
        end_program(EndReason::dos_exit, r.al);
    default:
        trace_.line(Device::dos).num("ah", function);
        break;
    }
}

}  // namespace machine
