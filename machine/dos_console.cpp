#include "machine/dos_console.h"

#include <array>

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

namespace {

// The trace line of display output for each character (AL comes back as
// DL), made when the program is compiled: most of a traced run's lines.
struct OutputLine {
    char text[48];
    uint8_t size;
};

constexpr std::array<OutputLine, 256> output_lines = [] {
    std::array<OutputLine, 256> lines{};
    for (int ch = 0; ch < 256; ++ch) {
        OutputLine& l = lines[size_t(ch)];
        auto put = [&](const char* s) {
            while (*s) l.text[l.size++] = *s++;
        };
        auto number = [&] {
            if (ch >= 100) l.text[l.size++] = char('0' + ch / 100);
            if (ch >= 10) l.text[l.size++] = char('0' + ch / 10 % 10);
            l.text[l.size++] = char('0' + ch % 10);
        };
        put("{\"dev\":\"dos\",\"ah\":2,\"dl\":");
        number();
        put(",\"ret\":{\"al\":");
        number();
        put("}}\n");
    }
    return lines;
}();

}  // namespace

// The line of a character written by the console's own fast path.
void DosConsole::trace_output(const platform::Regs& r) {
    const OutputLine& l = output_lines[r.dl];
    trace_.text_line(Device::dos, l.text, l.size);
}

// The machine's side of a call: the caller's registers and buffer, the
// trace line, the end of the program.
struct DosConsole::Call {
    Trace& trace;
    platform::Regs& r;
    uint8_t* ds_dx;

    class Note {
    public:
        Note(Trace& trace, uint8_t function) : line_(trace, Device::dos) { line_.num("ah", function); }
        void dl(uint8_t v) { line_.num("dl", v); }
        void al(uint8_t v) { line_.num("al", v); }
        void capacity(uint8_t v) { line_.num("capacity", v); }
        void count(uint8_t v) { line_.num("count", v); }
        void ret_al(uint8_t v) { line_.ret({{"al", v}}); }

    private:
        Trace::Line line_;
    };

    uint8_t ah() const { return r.ah; }
    uint8_t al() const { return r.al; }
    uint8_t dl() const { return r.dl; }
    void set_ah(uint8_t v) { r.ah = v; }
    void set_al(uint8_t v) { r.al = v; }
    uint8_t* line() const { return ds_dx; }
    void line_done(uint8_t*) {}  // filled in place
    [[noreturn]] void end(uint8_t code) { end_program(EndReason::dos_exit, code); }
    Note note(uint8_t function) { return Note(trace, function); }
};

void DosConsole::call(platform::Regs& r, uint8_t* ds_dx) {
    Call c{trace_, r, ds_dx};
    rules_.call(c);
}

}  // namespace machine
