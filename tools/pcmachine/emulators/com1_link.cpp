/*
 * Speaks the diskette's COM1 test protocol with an emulator it starts and owns. The line is either
 * a pair of pipes on the child's standard input and output or a pseudo-terminal, with the emulator
 * then in a HiddenTerminal. Incoming bytes pass from byte() through line() to next(), which makes
 * one BootEvent of them; expect() adds the check of its kind and answers probes. Outgoing answers
 * all end in send(). Both directions watch for a stop signal, the limit of the whole run and the
 * emulator's end.
 */
#include "tools/pcmachine/emulators/com1_link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "folder/escaped.h"
#include "tools/pcmachine/emulators/engine.h"

namespace pcmachine {

namespace {

using Kind = BootEvent::Kind;

std::string kind_name(Kind k) {
    switch (k) {
    case Kind::probe: return "the probe";
    case Kind::key: return "a key request";
    case Kind::run: return "a program start";
    case Kind::end: return "a program end";
    case Kind::broken: return "a break";
    case Kind::restart: return "a restart";
    case Kind::error: return "an error";
    case Kind::screen: return "a screen";
    case Kind::cmos: return "the CMOS";
    }
    return "?";
}

// The numbers after the word: each 0-255 in plain decimal digits, one blank
// before each, exactly `count` of them.
bool byte_fields(const std::string& line, size_t from, int count, int* out) {
    size_t at = from;
    for (int i = 0; i < count; ++i) {
        if (at >= line.size() || line[at] != ' ') return false;
        ++at;
        int value = 0, digits = 0;
        // Reading stops after four digits, so `value` cannot overflow: "256" fails by its value
        // and "1234" by its digit count.
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 4) {
            value = value * 10 + (line[at++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        out[i] = value;
    }
    // Anything left over, even one trailing blank, makes the line invalid.
    return at == line.size();
}

BootLinkError garbled(const std::string& line) {
    return BootLinkError{"the diskette's test line is garbled: " + folder::escaped(line)};
}

}  // namespace

std::string BootScreen::row_text(int r) const {
    std::string s;
    // A cell takes two bytes with the character first: row 1, column 2 is read at 2 * (80 + 2) =
    // 164.
    for (int c = 0; c < 80; ++c) s += char(page[size_t(2 * (r * 80 + c))]);
    return s;
}

// `in` and `out` are named from the emulator's side. Close-on-exec keeps our ends out of the
// child, and our copies of its ends are closed once it runs; otherwise its end would not show as
// end of file on `from_`.
BootLink::BootLink(ChildCommand emulator) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw EngineError{"cannot make pipes"};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw EngineError{"cannot make pipes"};
    }
    to_ = in[1];
    from_ = out[0];
    emulator.input = in[0];
    emulator.output = out[1];
    try {
        child_ = std::make_unique<Child>(emulator);
    } catch (...) {
        ::close(in[0]);
        ::close(out[1]);
        ::close(to_);
        ::close(from_);
        // The destructor doesn't run for a constructor that throws, so all four ends are closed by
        // hand first.
        throw;
    }
    ::close(in[0]);
    ::close(out[1]);
    ::fcntl(to_, F_SETFL, O_NONBLOCK);  // a guest that never reads cannot hold the run
    // A write to an emulator that has ended then fails with an error, which send() reports,
    // instead of killing pcmachine. Child restores the default in the processes it starts.
    std::signal(SIGPIPE, SIG_IGN);
}

BootLink::BootLink(const std::function<ChildCommand(const std::string& device)>& with_com1)
    : com1_(std::make_unique<Com1Pty>()) {
    // One descriptor serves both directions and belongs to `com1_`; it is nonblocking for reads
    // too, hence the EAGAIN case in byte().
    to_ = from_ = com1_->master;
    ::fcntl(to_, F_SETFL, O_NONBLOCK);
    terminal_ = std::make_unique<HiddenTerminal>(with_com1(com1_->device));
}

BootLink::BootLink(const std::vector<std::string>& argv, const std::filesystem::path& log)
    : BootLink(child_command("", argv, log)) {}

BootLink::BootLink(const std::function<std::vector<std::string>(const std::string& device)>& argv_with_com1,
                   const std::filesystem::path& log)
    : BootLink([&](const std::string& device) { return child_command("", argv_with_com1(device), log); }) {}

BootLink::~BootLink() {
    // The emulator is ended before its terminal and line go away. The descriptors are closed here
    // only for pipes, as `com1_` owns the other kind.
    stop();
    terminal_.reset();
    if (!com1_) {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
    }
}

BootLinkError BootLink::past_limit() const {
    return BootLinkError{"the run passed its limit of " + run_limit_text_ + " and was ended"};
}

// Just one of the two is set, depending on the constructor.
Child& BootLink::child() { return terminal_ ? terminal_->child() : *child_; }

void BootLink::stop() { child().stop(); }

void BootLink::set_run_limit(std::chrono::steady_clock::time_point end, const std::string& what) {
    // A fixed point in time for the whole run, unlike the limits given to next() and expect(),
    // which start anew with each event.
    run_end_ = end;
    run_limit_text_ = what;
}

// `limit` serves only the message; `deadline` is what counts. Both time limits and the stop signal
// are checked only when the buffer is empty, so bytes already received are still delivered.
uint8_t BootLink::byte(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit) {
    while (at_ == buffer_.size()) {
        check_stop();
        buffer_.clear();
        at_ = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now >= run_end_) throw past_limit();
        if (now >= deadline)
            throw BootLinkError{"the emulator's COM1 went silent for " + limit_text(limit) + " and the run was ended"};
        // The cast rounds down, so one millisecond is added: with 0.4 ms left poll would otherwise
        // get 0 and the loop would spin. The cap of 250 makes stop signals and the emulator's end
        // show up soon even under a long limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, run_end_) - now);
        pollfd p{from_, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::min<long>(long(left.count()) + 1, 250)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !(p.revents & POLLIN)) {
            // A pseudo-terminal's line stays open after the emulator ends.
            if (child().exited()) throw BootLinkError{"the emulator ended", true};
            if (n > 0) ::usleep(10000);  // a hung-up line: look again for its end
            continue;
        }
        uint8_t chunk[8192];
        const ssize_t got = ::read(from_, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            // On a pseudo-terminal a failed or empty read may just mean that the emulator doesn't
            // hold the device open at the moment, so only its exit counts as the end.
            if (com1_ && !child().exited()) continue;
            throw BootLinkError{"the emulator ended", true};
        }
        buffer_.assign(chunk, chunk + got);
    }
    return buffer_[at_++];
}

std::string BootLink::line(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit) {
    std::string s;
    for (uint8_t b; (b = byte(deadline, limit)) != bootlink::line_end;) {
        s += char(b);
        // Bounds the memory taken when the guest sends noise without a line end.
        if (s.size() > size_t(bootlink::longest_line)) throw garbled(s + "...");
    }
    return s;
}

BootEvent BootLink::next(std::chrono::milliseconds limit) {
    // One deadline covers the whole event, including the bytes that follow a screen or CMOS line.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    BootEvent e;
    const uint8_t first = byte(deadline, limit);
    if (first == bootlink::enq) return e;  // the probe
    // Puts the byte back for line(). This is always possible, since byte() has just taken it from
    // `buffer_`.
    --at_;
    const std::string l = line(deadline, limit);
    auto word = [&l](const char* w) {
        const size_t n = std::strlen(w);
        // The word must end the line or be followed by a blank, so a longer word that begins the
        // same doesn't match.
        return l.compare(0, n, w) == 0 && (l.size() == n || l[n] == ' ');
    };
    auto bare = [&l](const char* w) { return l == w; };
    // A file name of the diskette: 8.3, printable, no blank.
    auto file_name = [&l](const char* w) {
        const std::string name = l.substr(std::strlen(w) + 1);
        if (name.empty() || name.size() > 12) throw garbled(l);
        for (unsigned char ch : name)
            if (ch <= 0x20 || ch >= 0x7F) throw garbled(l);
        return name;
    };
    int numbers[3] = {};
    if (bare(bootlink::word_key)) {
        e.kind = Kind::key;
    } else if (word(bootlink::word_run) && l.size() > 4) {
        e.kind = Kind::run;
        e.text = file_name(bootlink::word_run);
    } else if (word(bootlink::word_end)) {
        if (!byte_fields(l, std::strlen(bootlink::word_end), 1, numbers)) throw garbled(l);
        e.kind = Kind::end;
        e.code = numbers[0];
    } else if (bare(bootlink::word_break)) {
        e.kind = Kind::broken;
    } else if (bare(bootlink::word_restart)) {
        e.kind = Kind::restart;
    } else if (word(bootlink::word_error) && l.size() > 6) {
        e.kind = Kind::error;
        e.text = file_name(bootlink::word_error);
    } else if (word(bootlink::word_screen)) {
        if (!byte_fields(l, std::strlen(bootlink::word_screen), 3, numbers)) throw garbled(l);
        e.kind = Kind::screen;
        e.screen.mode = numbers[0];
        e.screen.row = numbers[1];
        e.screen.col = numbers[2];
        // The page comes as raw bytes after the line. They are taken straight from byte(), so
        // values equal to the line end or the probe count as data.
        for (uint8_t& b : e.screen.page) b = byte(deadline, limit);
    } else if (bare(bootlink::word_cmos)) {
        e.kind = Kind::cmos;
        for (uint8_t& b : e.cmos) b = byte(deadline, limit);
    } else {
        throw garbled(l);
    }
    return e;
}

// Each turn gives next() the full limit again, so a probe renews the wait. A probe is passed over
// only when it isn't the kind asked for.
BootEvent BootLink::expect(Kind kind, std::chrono::milliseconds limit) {
    for (;;) {
        BootEvent e = next(limit);
        if (e.kind == kind) return e;
        if (e.kind == Kind::probe) {
            acknowledge();
            continue;
        }
        throw BootLinkError{"the diskette sent " + kind_name(e.kind) + " where " + kind_name(kind) + " was due"};
    }
}

void BootLink::send(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(to_, data, size);
        // A full line is no failure: the loop waits for room in steps of at most 250 ms. No step
        // limit applies here, only that of the run.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            check_stop();
            if (std::chrono::steady_clock::now() >= run_end_) throw past_limit();
            if (child().exited()) throw BootLinkError{"the emulator ended", true};
            pollfd p{to_, POLLOUT, 0};
            ::poll(&p, 1, 250);
            continue;
        }
        if (n <= 0) throw BootLinkError{"the emulator ended", true};
        // A write may take just part of the data; the rest goes out on the next turn.
        data += n;
        size -= size_t(n);
    }
}

void BootLink::write_raw(const std::string& text) { send(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

void BootLink::acknowledge() { send(&bootlink::ack, 1); }

void BootLink::send_key(const machine::Keystroke& key) {
    // Every answer to a key request is three bytes, a code and two values, so the guest can read a
    // fixed length.
    const uint8_t answer[] = {key.ctrl_break ? bootlink::answer_break : bootlink::answer_key, key.ascii, key.scan};
    send(answer, sizeof answer);
}

void BootLink::ask_screen() {
    // The two zeros only fill the answer up to three bytes. The caller must then read the screen
    // with expect().
    const uint8_t answer[] = {bootlink::answer_screen, 0, 0};
    send(answer, sizeof answer);
}

void BootLink::write_cmos(uint8_t reg, uint8_t value) {
    const uint8_t answer[] = {bootlink::answer_write_cmos, reg, value};
    send(answer, sizeof answer);
}

void BootLink::ask_cmos() {
    // Only sends the demand; the registers come back as a Kind::cmos event.
    const uint8_t answer[] = {bootlink::answer_cmos, 0, 0};
    send(answer, sizeof answer);
}

}  // namespace pcmachine
