#include "tools/pcmachine/emulators/com1_link.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pcmachine {

namespace {
std::string kind_name(BootEvent::Kind k) {
    switch (k) {
    case BootEvent::Kind::probe: return "the probe";
    case BootEvent::Kind::key: return "a key request";
    case BootEvent::Kind::run: return "a program start";
    case BootEvent::Kind::end: return "a program end";
    case BootEvent::Kind::broken: return "a break";
    case BootEvent::Kind::restart: return "a restart";
    case BootEvent::Kind::error: return "an error";
    case BootEvent::Kind::screen: return "a screen";
    case BootEvent::Kind::cmos: return "the CMOS";
    }
    return "?";
}
// A pseudo-terminal for an emulator's COM1: raw, so every byte passes as
// it is, and kept from the emulator's other descriptors.
void open_com1_pty(int& master, int& slave) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw BootLinkError{"cannot open a pseudo-terminal for COM1"};
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
}

int status_of(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// SIGTERM, and SIGKILL when the child has not ended within a second; `pid`
// becomes -1. The status it ended with by itself goes to `status`.
void end_child(int& pid, int* status = nullptr) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, WNOHANG) == pid) {
            if (status) *status = status_of(wstatus);
            pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}
}  // namespace

std::string BootScreen::row_text(int r) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(page[size_t(2 * (r * 80 + c))]);
    return s;
}

BootLink::BootLink(const std::vector<std::string>& argv, const std::filesystem::path& log) : log_(log) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw BootLinkError{"cannot make pipes"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        throw BootLinkError{"cannot start " + argv[0] + ": " + std::strerror(rc)};
    }
    signal(SIGPIPE, SIG_IGN);
}

BootLink::BootLink(const std::function<std::vector<std::string>(const std::string& device)>& argv_for,
                   const std::filesystem::path& log)
    : log_(log) {
    int serial_master = -1;
    open_com1_pty(serial_master, serial_slave_);
    to_ = from_ = serial_master;
    terminal_ = std::make_unique<HiddenTerminal>(argv_for(ttyname(serial_slave_)), log);
}

HiddenTerminal::HiddenTerminal(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    int display_slave = -1;
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 80;
    if (openpty(&display_, &display_slave, nullptr, nullptr, &size) != 0)
        throw BootLinkError{"cannot open a pseudo-terminal for the display"};
    fcntl(display_, F_SETFD, FD_CLOEXEC);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        close(display_slave);
        close(display_);
        throw BootLinkError{"cannot start " + argv[0]};
    }
    if (pid_ == 0) {
        setsid();
        ioctl(display_slave, TIOCSCTTY, 0);
        dup2(display_slave, 0);
        dup2(display_slave, 1);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        setenv("TERM", "vt100", 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(display_slave);
    signal(SIGPIPE, SIG_IGN);
    const int display = display_;
    drain_ = std::thread([this, display] {
        char chunk[4096];
        while (!stopping_) {
            pollfd p{display, POLLIN, 0};
            if (poll(&p, 1, 100) > 0 && read(display, chunk, sizeof chunk) <= 0) break;
        }
    });
}

HiddenTerminal::~HiddenTerminal() {
    stop();
    stopping_ = true;
    if (drain_.joinable()) drain_.join();
    if (display_ >= 0) close(display_);
}

bool HiddenTerminal::exited() {
    if (pid_ < 0) return true;
    int wstatus = 0;
    if (waitpid(pid_, &wstatus, WNOHANG) != pid_) return false;
    status_ = status_of(wstatus);
    pid_ = -1;
    return true;
}

int HiddenTerminal::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            stop();
            return -1;
        }
        usleep(10000);
    }
    return status_;
}

void HiddenTerminal::stop() {
    if (pid_ >= 0) end_child(pid_, &status_);
}

BootLink::~BootLink() {
    stop();
    terminal_.reset();
    if (serial_slave_ >= 0) close(serial_slave_);
    if (to_ >= 0) close(to_);
    if (from_ >= 0 && from_ != to_) close(from_);
}

bool BootLink::exited() {
    if (terminal_) return terminal_->exited();
    if (pid_ < 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}

void BootLink::stop() {
    if (terminal_) terminal_->stop();
    if (pid_ >= 0) end_child(pid_);
}

std::string BootLink::log_tail() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::string out;
    for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

uint8_t BootLink::byte(std::chrono::steady_clock::time_point deadline) {
    while (at_ == buffer_.size()) {
        buffer_.clear();
        at_ = 0;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw BootLinkError{"the emulator's COM1 went silent"};
        pollfd p{from_, POLLIN, 0};
        int n = poll(&p, 1, int(std::min<long>(left.count(), 250)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A pseudo-terminal's line stays open after the emulator ends.
            if (exited()) throw BootLinkError{"the emulator ended"};
            continue;
        }
        uint8_t chunk[8192];
        ssize_t got = read(from_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw BootLinkError{"the emulator ended"};
        buffer_.assign(chunk, chunk + got);
    }
    return buffer_[at_++];
}

std::string BootLink::line(std::chrono::steady_clock::time_point deadline) {
    std::string s;
    for (uint8_t b; (b = byte(deadline)) != bootlink::line_end;) {
        s += char(b);
        if (s.size() > bootlink::longest_line) throw BootLinkError{"the diskette's test line is garbled"};
    }
    return s;
}

BootEvent BootLink::next(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    BootEvent e;
    uint8_t first = byte(deadline);
    if (first == bootlink::enq) return e;  // the probe
    --at_;
    const std::string l = line(deadline);
    auto word = [&l](const char* w) {
        size_t n = std::strlen(w);
        return l.compare(0, n, w) == 0 && (l.size() == n || l[n] == ' ');
    };
    auto rest = [&l]() { auto sp = l.find(' '); return sp == std::string::npos ? std::string() : l.substr(sp + 1); };
    if (word(bootlink::word_key)) {
        e.kind = BootEvent::Kind::key;
    } else if (word(bootlink::word_run)) {
        e.kind = BootEvent::Kind::run;
        e.text = rest();
    } else if (word(bootlink::word_end)) {
        e.kind = BootEvent::Kind::end;
        e.code = std::atoi(rest().c_str());
    } else if (word(bootlink::word_break)) {
        e.kind = BootEvent::Kind::broken;
    } else if (word(bootlink::word_restart)) {
        e.kind = BootEvent::Kind::restart;
    } else if (word(bootlink::word_error)) {
        e.kind = BootEvent::Kind::error;
        e.text = rest();
    } else if (word(bootlink::word_screen)) {
        e.kind = BootEvent::Kind::screen;
        if (std::sscanf(l.c_str(), "SCREEN %d %d %d", &e.screen.mode, &e.screen.row, &e.screen.col) != 3)
            throw BootLinkError{"the diskette's test line is garbled: " + l};
        for (uint8_t& b : e.screen.page) b = byte(deadline);
    } else if (word(bootlink::word_cmos)) {
        e.kind = BootEvent::Kind::cmos;
        for (uint8_t& b : e.cmos) b = byte(deadline);
    } else {
        throw BootLinkError{"the diskette's test line is garbled: " + l};
    }
    return e;
}

BootEvent BootLink::expect(BootEvent::Kind kind, std::chrono::milliseconds limit) {
    for (;;) {
        BootEvent e = next(limit);
        if (e.kind == kind) return e;
        if (e.kind == BootEvent::Kind::probe) {
            acknowledge();
            continue;
        }
        throw BootLinkError{"the diskette sent " + kind_name(e.kind) + " where " + kind_name(kind) + " was due"};
    }
}

void BootLink::send(const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(to_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw BootLinkError{"the emulator ended"};
        data += n;
        size -= size_t(n);
    }
}

void BootLink::write_raw(const std::string& text) {
    send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void BootLink::acknowledge() {
    send(&bootlink::ack, 1);
}

void BootLink::send_key(const machine::Keystroke& key) {
    const uint8_t answer[] = {key.ctrl_break ? bootlink::answer_break : bootlink::answer_key, key.ascii, key.scan};
    send(answer, sizeof answer);
}

void BootLink::ask_screen() {
    const uint8_t answer[] = {bootlink::answer_screen, 0, 0};
    send(answer, sizeof answer);
}

void BootLink::write_cmos(uint8_t reg, uint8_t value) {
    const uint8_t answer[] = {bootlink::answer_write_cmos, reg, value};
    send(answer, sizeof answer);
}

void BootLink::ask_cmos() {
    const uint8_t answer[] = {bootlink::answer_cmos, 0, 0};
    send(answer, sizeof answer);
}

BootStarter::BootStarter(char menu_key, const std::string& tail) {
    open_com1_pty(master_, slave_);
    device_ = ttyname(slave_);
    const std::string answer = std::string(1, char(bootlink::pick)) + menu_key + tail + char(bootlink::pick_end);
    const int master = master_;
    answer_ = std::thread([this, master, answer] {
        char chunk[256];
        while (!stopping_) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i)
                if (uint8_t(chunk[i]) == bootlink::enq && write(master, answer.data(), answer.size()) < 0) return;
        }
    });
}

BootStarter::~BootStarter() {
    stopping_ = true;
    if (answer_.joinable()) answer_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

}  // namespace pcmachine
