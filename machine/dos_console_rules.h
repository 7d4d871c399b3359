// How the DOS console writes (function 02h), reads keys (01h, 06h, 07h,
// 08h, 0Bh) and edits a line (0Ah), over any screen and keyboard, and which
// INT 21h function does what. The virtual AT's DOS console and the boot
// diskette's DOS layer both run these rules, so a program meets the same
// console on either. The diskette's
// build is freestanding: nothing here beyond <stdint.h>.
//
// Console output goes to the cursor of page 0 as the BIOS teletype writer
// does it. A cursor that the BIOS writers left below the screen (row 25)
// is first brought back onto row 24 by scrolling the screen up, the scroll
// that the writer that left it there did not do; so DOS output never lands
// outside the screen and nothing written earlier is overwritten.
#pragma once
#include <stdint.h>

namespace machine {

// The screen and the keyboard the rules run over. attr_at reads a cell of
// the screen, put_char_at writes its character only, scroll_up moves the
// whole screen; end_by_break does not return. peek_key is asked only right
// after break_waiting.
template <class Io, class Key>
concept DosConsoleIo = requires(Io& io, Key& key, int n, uint8_t byte) {
    n = io.cursor_row();
    n = io.cursor_col();
    io.set_cursor(n, n);
    byte = io.attr_at(n, n);
    io.put_char_at(n, n, byte);
    io.scroll_up(n, byte);
    io.beep();
    key = io.read_key();
    bool(io.peek_key(key));
    bool(io.key_pending());
    bool(io.break_waiting());
    io.flush_keys();
    io.drop_key();
    io.end_by_break();
    byte = key.ascii;
    byte = key.scan;
    bool(key.ctrl_break);
};

// The caller's side of one INT 21h call: its registers; line() the 0Ah
// buffer (capacity, count, characters, CR) or nullptr when there is none,
// and line_done() once it is filled; end() for 4Ch, which does not return;
// note() a record of the call (a trace line), which takes the registers
// loaded and given back and is made whole when it goes out of scope.
template <class Call>
concept DosCall = requires(Call& c, uint8_t byte, uint8_t* line) {
    byte = c.ah();
    byte = c.al();
    byte = c.dl();
    c.set_ah(byte);
    c.set_al(byte);
    line = c.line();
    c.line_done(line);
    c.end(byte);
    c.note(byte).dl(byte);
    c.note(byte).al(byte);
    c.note(byte).capacity(byte);
    c.note(byte).count(byte);
    c.note(byte).ret_al(byte);
};

template <class Io, class Key>
    requires DosConsoleIo<Io, Key>
class DosConsoleRules {
public:
    static constexpr int rows = 25, cols = 80;
    static constexpr uint8_t ctrl_c = 0x03, bel = 0x07, bs = 0x08, tab = 0x09, lf = 0x0A, cr = 0x0D,
                             esc = 0x1B;

    explicit constexpr DosConsoleRules(Io& io) : io_(io) {}

    static bool is_break(const Key& k) { return k.ctrl_break || k.ascii == ctrl_c; }

    // Display output as function 02h does it (no break check).
    void put_char(uint8_t ch) {
        if (!put_in_row(ch)) put_char_any(ch);
    }

    // Most characters take the next cell of a row that has room left: that
    // case is put_cell's without the checks. False, and nothing done, for
    // any other.
    bool put_in_row(uint8_t ch) {
        if (ch <= cr) return false;
        const int row = io_.cursor_row(), col = io_.cursor_col();
        if (row >= rows || col >= cols - 1) return false;
        io_.put_char_at(row, col, ch);
        io_.set_cursor(row, col + 1);
        return true;
    }

    // "^C", a new line, and the program ends.
    [[noreturn]] void do_break() {
        put_char('^');
        put_char('C');
        put_char(cr);
        put_char(lf);
        io_.end_by_break();
    }

    // A Ctrl-Break anywhere in the buffer, or a Ctrl-C as the next key, ends
    // the program; any other waiting key stays where it is.
    void check_break_waiting() {
        if (io_.break_waiting()) {
            io_.flush_keys();
            do_break();
        }
        Key k;
        if (io_.peek_key(k) && is_break(k)) {
            io_.drop_key();
            do_break();
        }
    }

    // Functions 01h, 07h, 08h: an extended key gives 00h, then its scan code.
    uint8_t read_char(bool check_break) {
        if (extended_half_) {
            extended_half_ = false;
            return pending_scan_;
        }
        if (check_break) check_break_waiting();
        Key k = io_.read_key();
        if (check_break && is_break(k)) do_break();
        if (k.ctrl_break) k = Key{};  // the BIOS's zero word
        if (k.ascii == 0) {
            extended_half_ = true;
            pending_scan_ = k.scan;
        }
        return k.ascii;
    }

    // Function 0Bh (and 06h's look): a key, or the scan code owed, waits.
    bool input_waiting(bool check_break) {
        if (check_break) check_break_waiting();
        return extended_half_ || io_.key_pending();
    }

    // Function 06h: DL FFh reads a waiting key without waiting (AL 00h when
    // none waits; there is no zero flag here), any other DL is written.
    uint8_t direct_io(uint8_t dl) {
        if (dl != 0xFF) {
            put_char(dl);
            return dl;
        }
        return input_waiting(false) ? read_char(false) : 0;
    }

    // Function 0Ch's flush: a break typed ahead is not flushed away.
    void flush() {
        check_break_waiting();
        io_.flush_keys();
        extended_half_ = false;
    }

    // Function 0Ah. The echo of a control character is "^" and its letter;
    // Backspace rubs out as many cells as the character's echo took (a TAB's
    // blanks included), back over a wrapped line if need be. Ctrl-J (LF)
    // starts a fresh screen line without ending the input. A scan code that
    // 08h still owed the caller is dropped: the line takes whole keys only.
    // `buffer` is capacity, count, characters, CR.
    void buffered_input(uint8_t* buffer) {
        extended_half_ = false;
        const int capacity = buffer[0];
        if (capacity == 0) return;
        uint8_t widths[256];
        int count = 0;
        for (;;) {
            check_break_waiting();
            Key k = io_.read_key();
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
                    io_.beep();
                    break;
                }
                buffer[2 + count] = k.ascii;
                int width = 1;
                if (k.ascii == tab) {
                    bring_onto_screen();
                    width = 8 - clip_col(io_.cursor_col()) % 8;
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

    // The functions that 0Ch runs after its flush.
    static constexpr bool runs_after_flush(uint8_t function) {
        return function == 0x01 || function == 0x06 || function == 0x07 || function == 0x08 || function == 0x0A;
    }

    // One INT 21h call: 01h, 02h, 06h, 07h, 08h, 0Ah, 0Bh, 0Ch and 4Ch; any
    // other function does nothing.
    template <class Call>
        requires DosCall<Call>
    void call(Call& c) {
        const uint8_t function = c.ah();
        switch (function) {
        case 0x01: {
            auto note = c.note(function);
            c.set_al(read_char(true));
            put_char(c.al());
            note.ret_al(c.al());
            break;
        }
        case 0x02: {
            auto note = c.note(function);
            note.dl(c.dl());
            check_break_waiting();
            put_char(c.dl());
            c.set_al(c.dl());
            note.ret_al(c.al());
            break;
        }
        case 0x06: {
            auto note = c.note(function);
            note.dl(c.dl());
            c.set_al(direct_io(c.dl()));
            note.ret_al(c.al());
            break;
        }
        case 0x07:
        case 0x08: {
            auto note = c.note(function);
            c.set_al(read_char(function == 0x08));
            note.ret_al(c.al());
            break;
        }
        case 0x0A: {
            auto note = c.note(function);
            uint8_t* line = c.line();
            if (!line) break;  // no buffer: nothing to read into
            note.capacity(line[0]);
            buffered_input(line);
            note.count(line[1]);
            c.line_done(line);
            break;
        }
        case 0x0B: {
            auto note = c.note(function);
            c.set_al(input_waiting(true) ? 0xFF : 0x00);
            note.ret_al(c.al());
            break;
        }
        case 0x0C: {
            {
                auto note = c.note(function);
                note.al(c.al());
                flush();
            }
            const uint8_t then = c.al();
            if (runs_after_flush(then)) {
                c.set_ah(then);
                call(c);
                c.set_ah(function);
            }
            break;
        }
        case 0x4C:
            c.note(function).al(c.al());
            c.end(c.al());
        default:
            c.note(function);
            break;
        }
    }

    // A fresh program: no scan code owed.
    void reset() { extended_half_ = false; }

private:
    // put_char's every other case, kept out of line so that the common one
    // stays small.
    [[gnu::noinline]] void put_char_any(uint8_t ch) {
        if (ch == bel) {
            io_.beep();
            return;
        }
        bring_onto_screen();
        switch (ch) {
        case cr:
            io_.set_cursor(io_.cursor_row(), 0);
            break;
        case lf:
            line_feed();
            break;
        case bs: {
            int col = io_.cursor_col();
            if (col > 0) io_.set_cursor(io_.cursor_row(), (col < cols ? col : cols) - 1);
            break;
        }
        case tab:
            do put_cell(' ');
            while (io_.cursor_col() % 8 != 0);
            break;
        default:
            put_cell(ch);
            break;
        }
    }

    static int clip_col(int col) { return col < cols ? col : cols; }

    void bring_onto_screen() {
        int row = io_.cursor_row();
        if (row < rows) return;
        int col = io_.cursor_col();
        uint8_t attr = io_.attr_at(rows - 1, col < cols - 1 ? col : cols - 1);
        io_.scroll_up(row - (rows - 1), attr);
        io_.set_cursor(rows - 1, col);
    }

    void line_feed() {
        int row = io_.cursor_row(), col = io_.cursor_col();
        if (row < rows - 1) {
            io_.set_cursor(row + 1, col);
            return;
        }
        // The new line takes the attribute of the cell at the cursor, as the
        // BIOS teletype writer fills it.
        uint8_t attr = io_.attr_at(row, col < cols - 1 ? col : cols - 1);
        io_.scroll_up(1, attr);
        io_.set_cursor(rows - 1, col);
    }

    void put_cell(uint8_t ch) {
        if (io_.cursor_col() >= cols) {
            io_.set_cursor(io_.cursor_row(), 0);
            line_feed();
        }
        int row = io_.cursor_row(), col = io_.cursor_col();
        io_.put_char_at(row, col, ch);
        io_.set_cursor(row, col + 1);
        if (col + 1 >= cols) {
            io_.set_cursor(row, 0);
            line_feed();
        }
    }

    void rub_out(int cells) {
        for (int i = 0; i < cells; ++i) {
            int row = io_.cursor_row(), col = clip_col(io_.cursor_col());
            if (col > 0) {
                --col;
            } else if (row > 0) {
                --row;
                col = cols - 1;
            }
            if (row >= 0 && row < rows && col >= 0 && col < cols) io_.put_char_at(row, col, ' ');
            io_.set_cursor(row, col);
        }
    }

    Io& io_;
    bool extended_half_ = false;  // 08h gave 00h; the scan code comes next
    uint8_t pending_scan_ = 0;
};

}  // namespace machine
