#include "host/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/cp437.h"
#include "host/exit_status.h"
#include "host/fatal_signals.h"
#include "host/terminal_attrs.h"
#include "host/terminal_beat.h"
#include "host/terminal_keys.h"
#include "machine/file_io.h"
#include "machine/keyboard.h"
#include "machine/printer.h"
#include "machine/video.h"

namespace host {

namespace {

// The host's coarse monotonic clock, a few milliseconds fine, which is
// enough for the pace of the redraws.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};
constexpr auto refresh_interval = std::chrono::milliseconds(30);
constexpr auto poll_interval = std::chrono::milliseconds(5);  // the beat: type-ahead reads

// Standard error is held in a file while curses owns the screen and shown
// once the terminal is restored.
class StderrHold {
public:
    StderrHold() {
        file_ = std::tmpfile();
        saved_ = dup(2);
        if (file_ && saved_ >= 0) dup2(fileno(file_), 2);
    }
    ~StderrHold() { release(); }
    // Puts standard error back; gives what was written meanwhile.
    std::string release() {
        std::string text;
        if (saved_ < 0) return text;
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        if (file_) {
            std::rewind(file_);
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
            std::fclose(file_);
            file_ = nullptr;
        }
        return text;
    }
    int saved_fd() const { return saved_; }
    int held_fd() const { return file_ ? fileno(file_) : -1; }

private:
    FILE* file_ = nullptr;
    int saved_ = -1;
};

// The fatal signals while curses has the screen.
FatalSignals fatal_signals;

volatile sig_atomic_t curses_active = 0;
int held_stderr_fd = -1;  // the real standard error while it is held
int held_text_fd = -1;    // the file holding what was written meanwhile

// A fatal signal restores the terminal before the process dies of it, and
// shows what the run wrote on standard error (read and write only). endwin
// is no async-signal-safe call, as curses' own handlers also use it: the
// process is ending, and a terminal left raw is the worse outcome.
void restore_on_signal(int sig, siginfo_t* info, void*) {
    if (curses_active) {
        endwin();
        curses_active = 0;
    }
    if (held_stderr_fd >= 0) {
        dup2(held_stderr_fd, 2);
        if (held_text_fd >= 0 && lseek(held_text_fd, 0, SEEK_SET) == 0) {
            char buf[512];
            ssize_t n;
            while ((n = read(held_text_fd, buf, sizeof buf)) > 0)
                if (write(2, buf, size_t(n)) != n) break;
        }
    }
    fatal_signals.pass_on(sig, info);
}

void catch_fatal_signals() { fatal_signals.take(restore_on_signal); }

void release_fatal_signals() { fatal_signals.give_back(); }

class CursesSession {
public:
    CursesSession() {
        // The character set only: curses needs it for UTF-8, while numbers
        // in the machine's own formatting stay as in the C locale.
        std::setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        catch_fatal_signals();
        // The screen goes to the terminal even when standard output is
        // redirected: the keyboard is the terminal on standard input.
        out_ = isatty(1) ? stdout : std::fopen("/dev/tty", "w");
        screen_ = newterm(nullptr, out_ ? out_ : stdout, stdin);
        if (!screen_) {
            release_fatal_signals();
            if (out_ && out_ != stdout) std::fclose(out_);
            throw std::runtime_error("the terminal cannot be used (TERM not set?)");
        }
        set_term(screen_);
        curses_active = 1;
        raw();  // Ctrl-C and Ctrl-\ arrive as keys, not signals
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        bind_keypad_keys();
        set_escdelay(25);
        if (has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= pairs_for_eight_colours) {
            colours_ = true;
            wide_colours_ = COLORS >= 16 && COLOR_PAIRS >= pairs_for_sixteen_colours;
            if (!wide_colours_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            for (int fg = 0; fg < (wide_colours_ ? 16 : 8); ++fg)
                for (int bg = 0; bg < 8; ++bg)
                    if (int pair = colour_pair(fg, bg, wide_colours_); pair != 0)
                        init_pair(short(pair), short(curses_colour(fg)), short(curses_colour(bg)));
        }
    }
    ~CursesSession() { end(); }
    void end() {
        if (!curses_active) return;
        endwin();
        curses_active = 0;
        release_fatal_signals();
        delscreen(screen_);
        screen_ = nullptr;
        if (out_ && out_ != stdout) std::fclose(out_);
        out_ = nullptr;
    }

    attr_t curses_attr(uint8_t attr, bool mono) const {
        TerminalLook look = look_of(attr, mono);
        attr_t a = A_NORMAL;
        if (look.blink) a |= A_BLINK;
        if (look.underline) a |= A_UNDERLINE;
        if (look.reverse) a |= A_REVERSE;
        if (!colours_) {
            if (look.bold || look.fg >= 8) a |= A_BOLD;
            if (!mono && look.bg != 0) a |= A_REVERSE;
            return a;
        }
        int fg = look.fg;
        if (!wide_colours_ && fg >= 8) {
            a |= A_BOLD;
            fg -= 8;
        }
        if (look.bold) a |= A_BOLD;
        return a | COLOR_PAIR(colour_pair(fg, look.bg, wide_colours_));
    }
    bool utf8() const { return utf8_; }

private:
    bool utf8_ = false;
    bool colours_ = false;
    bool wide_colours_ = false;
    FILE* out_ = nullptr;
    SCREEN* screen_ = nullptr;
};

class TerminalHost : public machine::Host {
public:
    TerminalHost(CursesSession& session, machine::Machine& m) : session_(session), m_(m) {
        set_look_flag(beat_.flags());
    }

    bool wait_key(machine::Machine& m, machine::Keystroke& key) override {
        if (take_pending(key)) return true;
        draw(true);
        for (;;) {
            open_panel_if_wanted(m);
            int code = next_code();
            if (code == KEY_RESIZE) {
                repaint();
                if (take_pending(key)) return true;
                continue;
            }
            if (code == panel_key) {
                want_panel();
                continue;
            }
            if (auto k = keystroke_for_terminal_key(code)) {
                pending_.push_back(*k);
                beat_.hold_keys(true);
                // What came with it is type-ahead from now on.
                read_type_ahead();
                if (take_pending(key)) return true;
            }
        }
    }

    bool poll_key(machine::Machine&, machine::Keystroke& key) override {
        // DOS asks at every character it writes: the terminal is read again
        // only at the next beat, so output runs at full speed. Keys found
        // are all taken at once, so a flush or a status check right after
        // sees every one of them.
        if (pending_.empty() && !beat_.take(TerminalBeat::poll)) return false;
        return poll_terminal(key);
    }

    void busy_wait(machine::Machine& m, uint64_t iterations) override {
        draw(true);
        open_panel_if_wanted(m);
        // 8 cycles an iteration at cpu_mhz: microseconds = iterations * 8 / MHz.
        uint64_t mhz = m.config().cpu_mhz ? m.config().cpu_mhz : 8;
        std::this_thread::sleep_for(std::chrono::microseconds(iterations * 8 / mhz));
    }

    void tick(machine::Machine& m) override {
        if (beat_.take(TerminalBeat::tick)) look_during_work(m);
    }

    bool switched_off() const { return switched_off_; }
    bool terminal_gone_away() const { return terminal_gone_; }
    // The last break key handed to the PC: what a break ending came from.
    const char* break_key() const { return break_key_; }

private:
    bool too_small() const { return LINES < 25 || COLS < 80; }

    // The slow halves of poll_key and tick, apart so that the machine's
    // calls between beats cost a test and a return.
    [[gnu::noinline]] bool poll_terminal(machine::Keystroke& key) {
        if (pending_.empty()) read_type_ahead();
        return take_pending(key);
    }

    [[gnu::noinline]] void look_during_work(machine::Machine& m) {
        if (Clock::now() - last_draw_ < refresh_interval) return;
        draw(false);
        // Keys typed while the program is busy wait in the type-ahead queue.
        read_type_ahead();
        machine::Keystroke key;
        while (take_pending(key)) m.keyboard().push(key);
        open_panel_if_wanted(m);
    }

    // Everything the terminal holds now, without waiting. A resize redraws;
    // the panel key stops the reading, so what follows it is for the panel
    // (nothing more is read until the panel has been open).
    void read_type_ahead() {
        if (panel_wanted_) return;
        nodelay(stdscr, TRUE);
        bool resized = false;
        for (;;) {
            int code = getch();
            if (code == ERR) break;
            if (code == KEY_RESIZE) {
                resized = true;
                continue;
            }
            if (code == panel_key) {
                want_panel();
                break;
            }
            if (auto k = keystroke_for_terminal_key(code)) pending_.push_back(*k);
        }
        nodelay(stdscr, FALSE);
        beat_.hold_keys(!pending_.empty());
        if (resized) repaint();
    }

    // The next code the terminal gives, waiting for it. A terminal that is
    // gone (hung up, with the hangup signal ignored) has no keys left.
    int next_code() {
        for (;;) {
            int code = getch();
            if (code != ERR) return code;
            pollfd in{0, POLLIN, 0};
            if (poll(&in, 1, 0) < 0 && errno != EINTR) terminal_gone();
            // Readable, yet nothing read while waiting: the end of the input.
            if (in.revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) terminal_gone();
        }
    }

    [[noreturn]] void terminal_gone() {
        terminal_gone_ = true;
        machine::end_program(machine::EndReason::keys_exhausted);
    }

    // Ctrl-C and Ctrl-Break: they end the program, which needs no screen.
    static bool acts_while_hidden(const machine::Keystroke& k) { return k.ctrl_break || k.ascii == 0x03; }

    // The next key read for the PC. While the terminal is too small to show
    // the PC's screen, keys wait for it (typed blind they could start a
    // format), except those that end the program, which go ahead of them.
    bool take_pending(machine::Keystroke& key) {
        if (pending_.empty()) return false;
        auto it = pending_.begin();
        if (too_small())
            while (it != pending_.end() && !acts_while_hidden(*it)) ++it;
        if (it == pending_.end()) return false;
        key = *it;
        if (key.ctrl_break) break_key_ = "Ctrl-Break";
        else if (key.ascii == 0x03) break_key_ = "Ctrl-C";
        pending_.erase(it);
        beat_.hold_keys(!pending_.empty());
        return true;
    }

    void want_panel() { panel_wanted_ = true; }

    // The panel asked for during work opens at the next refresh; the
    // program stands still while it is open.
    void open_panel_if_wanted(machine::Machine& m) {
        if (!panel_wanted_) return;
        panel_wanted_ = false;
        open_panel(m);
        repaint();
    }

    // The PC's screen as the terminal holds it: cells that have not
    // changed since the last draw are not written again, so a redraw
    // during work costs what the progress line changed.
    void draw(bool force) {
        machine::Video& v = m_.video();
        if (!force && v.generation() == drawn_generation_) {
            last_draw_ = Clock::now();
            return;
        }
        if (too_small()) {
            erase();
            mvprintw(0, 0, "The PC's screen needs a terminal of at least 80 x 25;");
            mvprintw(1, 0, "this one is %d x %d. Please enlarge the window.", COLS, LINES);
            mvprintw(2, 0, "Keys typed meanwhile wait for the screen;");
            mvprintw(3, 0, "Ctrl-C, Ctrl-\\ (Break) and Ctrl-] (panel) act now.");
            refresh();
            shown_whole_ = false;
            last_draw_ = Clock::now();
            return;
        }
        bool mono = v.mode() == 7;
        if (mono != shown_mono_) shown_whole_ = false;
        for (int row = 0; row < machine::Video::rows; ++row) {
            int at = -1;  // the column curses writes next on this row
            for (int col = 0; col < machine::Video::cols; ++col) {
                const machine::Cell& c = v.cell(row, col);
                machine::Cell& shown = shown_[row][col];
                if (shown_whole_ && shown.ch == c.ch && shown.attr == c.attr) continue;
                shown = c;
                if (at != col) move(row, col);
                at = col + 1;
                attrset(session_.curses_attr(c.attr, mono));
                if (c.ch >= 0x20 && c.ch < 0x7F)
                    addch(chtype(c.ch));
                else if (session_.utf8())
                    addstr(cp437_glyph(c.ch));
                else
                    addch(chtype(ascii_shown(c.ch)));
            }
        }
        attrset(A_NORMAL);
        if (LINES >= 26) draw_status_line();
        shown_whole_ = true;
        shown_mono_ = mono;
        if (v.cursor_row() < machine::Video::rows && v.cursor_col() < machine::Video::cols) {
            curs_set(1);
            move(v.cursor_row(), v.cursor_col());
        } else {
            curs_set(0);
        }
        refresh();
        drawn_generation_ = v.generation();
        last_draw_ = Clock::now();
    }

    // The whole screen again, after curses' screen held something else
    // (the panel) or changed size.
    void repaint() {
        shown_whole_ = false;
        draw(true);
    }

    // The machine's facts first, the panel key, then as much of the
    // folder as fits (its end, where the name is).
    void draw_status_line() {
        const machine::MachineConfig& c = m_.config();
        char buf[64];
        std::snprintf(buf, sizeof buf, " model %02Xh", c.model);
        std::string line = buf;
        for (int d = 0; d < 2; ++d) {
            line += d == 0 ? "  C: " : "  D: ";
            if (c.disks[d]) {
                std::snprintf(buf, sizeof buf, "%ux%ux%u", c.disks[d]->cylinders, c.disks[d]->heads,
                              c.disks[d]->sectors);
                line += buf;
            } else {
                line += "none";
            }
        }
        line += "  printer " + machine::printer_state_name(m_.printer().state());
        line += "  Ctrl-] panel  ";
        std::string folder = c.folder.string();
        int room = COLS - int(line.size()) - 1;
        if (room > 3 && int(folder.size()) > room) folder = "..." + folder.substr(folder.size() - (room - 3));
        if (room > 3) line += folder;
        if (int(line.size()) < COLS) line.append(COLS - line.size(), ' ');
        if (shown_whole_ && line == shown_status_) return;
        shown_status_ = line;
        attrset(A_REVERSE);
        mvaddnstr(25, 0, line.c_str(), COLS);
        attrset(A_NORMAL);
    }

    void open_panel(machine::Machine& m) {
        static const char* const lines[] = {
            " Machine panel                      ",
            "                                    ",
            "  1  printer ready                  ",
            "  2  printer offline                ",
            "  3  printer out of paper           ",
            "  q  switch off (quit the program)  ",
            "  Esc  back to the program          ",
        };
        for (;;) {
            // In the middle of the PC's screen; on a smaller terminal as
            // much of it as fits, from the top left.
            int top = std::max(0, std::min(8, LINES - 8)), left = std::max(0, std::min(22, COLS - 36));
            attrset(A_REVERSE);
            for (int i = 0; i < 7; ++i) mvaddstr(top + i, left, lines[i]);
            std::string state = " printer: " + machine::printer_state_name(m.printer().state());
            state.resize(36, ' ');
            mvaddstr(top + 7, left, state.c_str());
            attrset(A_NORMAL);
            curs_set(0);
            refresh();
            int code = next_code();
            machine::PrinterState s = m.printer().state();
            switch (code) {
            case '1': s.mode = machine::PrinterMode::ready; m.printer().set_state(s); break;
            case '2': s.mode = machine::PrinterMode::offline; m.printer().set_state(s); break;
            case '3': s.mode = machine::PrinterMode::paper_out; m.printer().set_state(s); break;
            case 'q':
            case 'Q':
                switched_off_ = true;
                machine::end_program(machine::EndReason::ctrl_break);
            case 0x1B:
            case panel_key: return;
            default: break;  // other keys are for the panel, not the PC: dropped
            }
            if (code == KEY_RESIZE) repaint();
        }
    }

    CursesSession& session_;
    machine::Machine& m_;
    uint64_t drawn_generation_ = ~uint64_t(0);
    machine::Cell shown_[machine::Video::rows][machine::Video::cols];  // what curses' screen holds
    bool shown_whole_ = false;  // false: shown_ and the status line say nothing
    bool shown_mono_ = false;
    std::string shown_status_;
    Clock::time_point last_draw_{};
    TerminalBeat beat_{poll_interval};
    std::deque<machine::Keystroke> pending_;  // read from the terminal, not yet handed over
    bool panel_wanted_ = false;
    bool switched_off_ = false;
    bool terminal_gone_ = false;
    const char* break_key_ = "Ctrl-C";
};

// The PC's last screen, written where curses drew it.
void leave_screen_in_terminal(const std::string& text) {
    if (text.empty()) return;
    int fd = isatty(1) ? 1 : ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    machine::write_all(fd, text.data(), text.size());  // a terminal gone meanwhile takes nothing
    if (fd != 1) ::close(fd);
}

}  // namespace

bool terminal_available() { return isatty(0); }

RunResult run_in_terminal(machine::Machine& m, ProgramMain program, std::string_view command_tail,
                          std::string_view name) {
    RunResult result;
    StderrHold hold;
    bool gone = false, utf8 = true;
    try {
        held_stderr_fd = hold.saved_fd();
        held_text_fd = hold.held_fd();
        CursesSession session;
        TerminalHost terminal(session, m);
        m.set_host(&terminal);
        struct Uninstall {
            machine::Machine& m;
            ~Uninstall() { m.set_host(nullptr); }
        } uninstall{m};
        run_to_end(m, program, command_tail, result);
        if (terminal.switched_off())
            result.messages += "the machine was switched off from the panel\n";
        else if (terminal.terminal_gone_away())
            result.messages += "the terminal went away while the program waited for a key\n";
        else if (result.reason == machine::EndReason::dos_exit)
            result.last_word = std::string(name) + " ended, return code " + std::to_string(result.exit_status) + "\n";
        else if (result.reason == machine::EndReason::ctrl_break)
            result.last_word = std::string(name) + " stopped by " + terminal.break_key() + "\n";
        gone = terminal.terminal_gone_away();
        utf8 = session.utf8();
    } catch (...) {
        // The machine failed: the terminal is back (the session is gone),
        // and what the run wrote on standard error comes before the fault.
        held_stderr_fd = held_text_fd = -1;
        std::string held = hold.release();
        std::fputs(held.c_str(), stderr);
        throw;
    }
    held_stderr_fd = held_text_fd = -1;
    result.messages = hold.release() + result.messages;
    if (result.reason == machine::EndReason::restart) result.messages += restart_message();
    result.final_screen = take_snapshot(m, "end");
    result.snaps.push_back(result.final_screen);
    if (!gone) leave_screen_in_terminal(shown_rows_text(utf8 ? result.final_screen : in_ascii(result.final_screen)));
    return result;
}

}  // namespace host
