// The DOS console: INT 21h functions 02h, 08h, 0Ah, 0Bh, 0Ch, 4Ch.
#pragma once
#include <cstdint>

#include "machine/dos_console_rules.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/trace.h"
#include "machine/video.h"
#include "platform/regs.h"

namespace machine {

class DosConsole {
public:
    DosConsole(Trace& trace, Video& video, Keyboard& keyboard, HostLink& host);

    // `ds_dx` is the 0Ah buffer (capacity, count, characters, CR).
    void int21(platform::Regs& r, uint8_t* ds_dx) {
        // Display output is most of what programs ask of DOS, and most of it
        // is this: nothing typed that the break check could find, and a
        // character that takes the next cell of its row. Nothing can come
        // between its trace line's start and end, so the line is made whole.
        if (r.ah == 0x02 && io_.keyboard.nothing_waiting() && rules_.put_in_row(r.dl)) {
            r.al = r.dl;
            if (trace_.on(Device::dos)) trace_output(r);
            return;
        }
        call(r, ds_dx);
    }

    // Display output as function 02h does it (no trace, no break check).
    void put_char(uint8_t ch) { rules_.put_char(ch); }

    // Times the console sounded the bell.
    uint64_t beeps() const { return io_.beeps; }

    // The console's screen and keyboard: the machine's video and keyboard.
    struct Io {
        Video& video;
        Keyboard& keyboard;
        HostLink& host;
        uint64_t beeps = 0;
        int cursor_row() { return video.cursor_row(); }
        int cursor_col() { return video.cursor_col(); }
        void set_cursor(int row, int col) { video.set_cursor(row, col); }
        uint8_t attr_at(int row, int col) { return video.cell(row, col).attr; }
        void put_char_at(int row, int col, uint8_t ch) { video.cell(row, col).ch = ch; }
        void scroll_up(int lines, uint8_t attr);
        void beep();
        Keystroke read_key();
        bool peek_key(Keystroke& k);
        bool key_pending();
        bool break_waiting();
        void flush_keys();
        void drop_key();
        [[noreturn]] void end_by_break();
    };

private:
    struct Call;
    void trace_output(const platform::Regs& r);
    // Every call but the fast path's, through the console rules' switch.
    void call(platform::Regs& r, uint8_t* ds_dx);

    Trace& trace_;
    Io io_;
    DosConsoleRules<Io, Keystroke> rules_;
};

}  // namespace machine
