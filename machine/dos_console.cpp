#include "machine/dos_console.h"

#include <algorithm>
#include <cassert>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/video.h"

// Console output goes to the cursor of page 0 as the BIOS teletype writer
// does it. A cursor that the BIOS writers left below the screen (row 25)
// is first brought back onto row 24 by scrolling the screen up, the scroll
// that the writer that left it there did not do; so DOS output never lands
// outside the screen and nothing written earlier is overwritten.

namespace machine {

namespace {
constexpr uint8_t ctrl_c = 0x03, bel = 0x07, bs = 0x08, tab = 0x09, lf = 0x0A, cr = 0x0D, esc = 0x1B;

bool is_break(const Keystroke& k) { return k.ctrl_break || k.ascii == ctrl_c; }
}  // namespace

DosConsole::DosConsole(Machine& m, const MachineConfig&) : m_(m) {}

void DosConsole::beep() {
    ++beeps_;
    if (m_.host()) m_.host()->beep(m_);
}

void DosConsole::bring_onto_screen() {
    Video& v = m_.video();
    if (v.cursor_row() < Video::rows) return;
    int col = std::min(v.cursor_col(), Video::cols - 1);
    uint8_t attr = v.cell(Video::rows - 1, col).attr;
    v.scroll_up(0, 0, Video::rows - 1, Video::cols - 1, v.cursor_row() - (Video::rows - 1), attr);
    v.set_cursor(Video::rows - 1, v.cursor_col());
}

void DosConsole::line_feed() {
    Video& v = m_.video();
    if (v.cursor_row() < Video::rows - 1) {
        v.set_cursor(v.cursor_row() + 1, v.cursor_col());
        return;
    }
    // The new line takes the attribute of the cell at the cursor, as the
    // BIOS teletype writer fills it.
    int col = std::min(v.cursor_col(), Video::cols - 1);
    uint8_t attr = v.cell(v.cursor_row(), col).attr;
    v.scroll_up(0, 0, Video::rows - 1, Video::cols - 1, 1, attr);
    v.set_cursor(Video::rows - 1, v.cursor_col());
}

void DosConsole::put_cell(uint8_t ch) {
    Video& v = m_.video();
    if (v.cursor_col() >= Video::cols) {
        v.set_cursor(v.cursor_row(), 0);
        line_feed();
    }
    v.cell(v.cursor_row(), v.cursor_col()).ch = ch;
    v.set_cursor(v.cursor_row(), v.cursor_col() + 1);
    if (v.cursor_col() >= Video::cols) {
        v.set_cursor(v.cursor_row(), 0);
        line_feed();
    }
}

void DosConsole::put_char(uint8_t ch) {
    Video& v = m_.video();
    if (ch == bel) {
        beep();
        return;
    }
    bring_onto_screen();
    switch (ch) {
    case cr:
        v.set_cursor(v.cursor_row(), 0);
        break;
    case lf:
        line_feed();
        break;
    case bs:
        if (v.cursor_col() > 0) v.set_cursor(v.cursor_row(), std::min(v.cursor_col(), int(Video::cols)) - 1);
        break;
    case tab:
        do put_cell(' ');
        while (v.cursor_col() % 8 != 0);
        break;
    default:
        put_cell(ch);
        break;
    }
}

[[noreturn]] void DosConsole::do_break() {
    put_char('^');
    put_char('C');
    put_char(cr);
    put_char(lf);
    end_program(EndReason::ctrl_break);
}

// A Ctrl-Break anywhere in the buffer, or a Ctrl-C as the next key, ends
// the program; any other waiting key stays where it is.
void DosConsole::check_break_waiting() {
    Keyboard& kb = m_.keyboard();
    if (kb.break_waiting()) {
        kb.flush();
        do_break();
    }
    Keystroke k;
    if (kb.peek(k) && is_break(k)) {
        kb.read();
        do_break();
    }
}

uint8_t DosConsole::read_char(bool check_break) {
    if (extended_half_) {
        extended_half_ = false;
        return pending_scan_;
    }
    if (check_break) check_break_waiting();
    Keystroke k = m_.keyboard().read();
    if (check_break && is_break(k)) do_break();
    if (k.ctrl_break) k = Keystroke{};  // the BIOS's zero word
    if (k.ascii == 0) {
        extended_half_ = true;
        pending_scan_ = k.scan;
    }
    return k.ascii;
}

bool DosConsole::input_waiting(bool check_break) {
    if (check_break) check_break_waiting();
    return extended_half_ || m_.keyboard().pending();
}

void DosConsole::rub_out(int cells) {
    Video& v = m_.video();
    for (int i = 0; i < cells; ++i) {
        int row = v.cursor_row(), col = std::min(v.cursor_col(), int(Video::cols));
        if (col > 0) {
            --col;
        } else if (row > 0) {
            --row;
            col = Video::cols - 1;
        }
        if (Video::on_screen(row, col)) v.cell(row, col).ch = ' ';
        v.set_cursor(row, col);
    }
}

// Function 0Ah. The echo of a control character is "^" and its letter;
// Backspace rubs out as many cells as the character's echo took (a TAB's
// blanks included), back over a wrapped line if need be. Ctrl-J (LF)
// starts a fresh screen line without ending the input. A scan code that
// 08h still owed the caller is dropped: the line takes whole keys only.
void DosConsole::buffered_input(uint8_t* buffer) {
    assert(buffer && "0Ah without a buffer");
    extended_half_ = false;
    const int capacity = buffer[0];
    if (capacity == 0) return;
    uint8_t widths[256];
    int count = 0;
    Video& v = m_.video();
    for (;;) {
        check_break_waiting();
        Keystroke k = m_.keyboard().read();
        if (is_break(k)) do_break();
        if (k.ascii == 0) continue;  // extended keys do nothing here
        switch (k.ascii) {
        case cr:
            buffer[2 + count] = cr;
            buffer[1] = uint8_t(count);
            put_char(cr);
            return;
        case bs:
            if (count > 0) rub_out(widths[--count]);
            break;
        case esc:
            put_char('\\');
            put_char(cr);
            put_char(lf);
            count = 0;
            break;
        case lf:
            put_char(cr);
            put_char(lf);
            break;
        default: {
            if (count >= capacity - 1) {
                beep();
                break;
            }
            buffer[2 + count] = k.ascii;
            int width = 1;
            if (k.ascii == tab) {
                bring_onto_screen();
                width = 8 - std::min(v.cursor_col(), int(Video::cols)) % 8;
                put_char(tab);
            } else if (k.ascii < 0x20) {
                put_char('^');
                put_char(uint8_t(k.ascii + 0x40));
                width = 2;
            } else {
                put_char(k.ascii);
            }
            widths[count++] = uint8_t(width);
            break;
        }
        }
    }
}

// Function 06h: DL FFh reads a waiting key without waiting (AL 00h when
// none waits; there is no zero flag here), any other DL is written.
void DosConsole::direct_io(platform::Regs& r) {
    if (r.dl != 0xFF) {
        put_char(r.dl);
        r.al = r.dl;
        return;
    }
    r.al = input_waiting(false) ? read_char(false) : 0;
}

void DosConsole::int21(platform::Regs& r, uint8_t* ds_dx) {
    const uint8_t function = r.ah;
    switch (function) {
    case 0x01: {
        auto line = m_.trace().line(Device::dos);
        line.num("ah", function);
        r.al = read_char(true);
        put_char(r.al);
        line.ret({{"al", r.al}});
        break;
    }
    case 0x02: {
        auto line = m_.trace().line(Device::dos);
        line.num("ah", function).num("dl", r.dl);
        check_break_waiting();
        put_char(r.dl);
        r.al = r.dl;
        line.ret({{"al", r.al}});
        break;
    }
    case 0x06: {
        auto line = m_.trace().line(Device::dos);
        line.num("ah", function).num("dl", r.dl);
        direct_io(r);
        line.ret({{"al", r.al}});
        break;
    }
    case 0x07:
    case 0x08: {
        auto line = m_.trace().line(Device::dos);
        line.num("ah", function);
        r.al = read_char(function == 0x08);
        line.ret({{"al", r.al}});
        break;
    }
    case 0x0A: {
        auto line = m_.trace().line(Device::dos);
        line.num("ah", function);
        if (!ds_dx) break;  // no buffer: nothing to read into
        line.num("capacity", ds_dx[0]);
        buffered_input(ds_dx);
        line.num("count", ds_dx[1]);
        break;
    }
    case 0x0B: {
        auto line = m_.trace().line(Device::dos);
        line.num("ah", function);
        r.al = input_waiting(true) ? 0xFF : 0x00;
        line.ret({{"al", r.al}});
        break;
    }
    case 0x0C: {
        {
            auto line = m_.trace().line(Device::dos);
            line.num("ah", function).num("al", r.al);
            check_break_waiting();  // a break typed ahead is not flushed away
            m_.keyboard().flush();
            extended_half_ = false;
        }
        uint8_t then = r.al;
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
            r.ah = then;
            int21(r, ds_dx);
            r.ah = function;
        }
        break;
    }
    case 0x4C:
        m_.trace().line(Device::dos).num("ah", function).num("al", r.al);
        end_program(EndReason::dos_exit, r.al);
    default:
        m_.trace().line(Device::dos).num("ah", function);
        break;
    }
}

}  // namespace machine
