/*
 * Starts a program with chosen descriptors, environment and process group, then waits for it or
 * ends it. The Child constructor prepares everything, forks and execs; afterwards `pid_` is the
 * state the other methods share, and it becomes -1 as soon as the process has been reaped.
 * StopSignals installs handlers that just note a signal, and the waits poll that note through
 * check_stop, which throws Stopped so that destructors end the child while the stack unwinds. A
 * StopSignals object must therefore live around the waits for signals to be noticed.
 */
#include "tools/pcmachine/emulators/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "folder/escaped.h"
#include "tools/pcmachine/emulators/engine.h"

extern char** environ;

namespace pcmachine {

namespace fs = std::filesystem;

fs::path find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    // For "/a:/b" `from` goes 0, 3, 6, and 6 is past the length of 5, which ends the loop.
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(from, to - from)) / program;
        // Empty entries are passed over, so the current directory is not searched through them.
        if (to > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return {};
}

namespace {

constexpr auto poll_step = std::chrono::milliseconds(20);
constexpr int term_steps = 50;  // a second from SIGTERM to SIGKILL

// A child ended by SIGTERM (15) gives 143, as a shell would report it.
int status_of(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// The handler does nothing but store into this; that type is what a signal handler may write.
volatile std::sig_atomic_t stop_signal = 0;
constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[3];
// Counts the StopSignals objects alive, so that nested ones leave the handlers alone.
int stop_signals_alive = 0;

extern "C" void note_stop(int sig) { stop_signal = sig; }

}  // namespace

ChildCommand child_command(std::string name, std::vector<std::string> argv, fs::path log) {
    ChildCommand c;
    c.name = std::move(name);
    c.argv = std::move(argv);
    c.log = std::move(log);
    return c;
}

Child::Child(const ChildCommand& c) : name_(!c.name.empty() || c.argv.empty() ? c.name : c.argv[0]) {
    if (c.argv.empty()) throw EngineError{"no program to start"};
    // Everything is made before the fork: the child only calls what is
    // safe between fork and exec.
    const fs::path program = c.argv[0].find('/') == std::string::npos ? find_on_path(c.argv[0]) : fs::path(c.argv[0]);
    if (program.empty()) throw EngineError{"cannot start " + c.argv[0] + ": not found on $PATH"};
    // Ours, less what the command sets or takes away: with two entries of
    // one name a program would read the first.
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        bool changed = false;
        // An entry without "=" is its own name: "TERM" drops our TERM here, and the next loop
        // doesn't add it back.
        for (const std::string& x : c.env) changed = changed || name_of(x) == name_of(*e);
        if (!changed) env_strings.emplace_back(*e);
    }
    for (const std::string& e : c.env)
        if (e.find('=') != std::string::npos) env_strings.push_back(e);
    // These arrays point into `env_strings` and `args`, which must not change or go away before
    // execve.
    std::vector<char*> envp, argv;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = c.argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = program.string(), directory = c.directory.string();

    int log_fd = -1;
    if (!c.log.empty()) {
        // Opened in the parent, where a failure can still be thrown with its reason.
        log_fd = ::open(c.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log_fd < 0) throw EngineError{c.log.string() + ": " + std::strerror(errno)};
    }
    const int null_fd = c.input < 0 && !c.terminal_input && c.terminal < 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    // A child that reads a person's terminal stays in our process group, since a background group
    // would be stopped on reading it.
    own_group_ = !c.terminal_input;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        const int e = errno;
        if (log_fd >= 0) ::close(log_fd);
        if (null_fd >= 0) ::close(null_fd);
        throw EngineError{"cannot start " + c.argv[0] + ": " + std::strerror(e)};
    }
    if (pid_ == 0) {
        if (c.terminal >= 0) {
            ::setsid();
            ::ioctl(c.terminal, TIOCSCTTY, 0);
            ::dup2(c.terminal, 0);
            ::dup2(c.terminal, 1);
        } else if (own_group_) {
            ::setpgid(0, 0);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl would never trigger the death signal; a changed parent
        // pid reveals that case.
        if (::getppid() != parent) ::_exit(127);  // pcmachine is gone already
        if (c.input >= 0) ::dup2(c.input, 0);
        if (null_fd >= 0) ::dup2(null_fd, 0);
        if (c.output >= 0) ::dup2(c.output, 1);
        if (log_fd >= 0) {
            if (c.output < 0 && c.terminal < 0) ::dup2(log_fd, 1);
            ::dup2(log_fd, 2);
        }
        // Clearing the descriptor flags removes close-on-exec, so these stay open in the new
        // program.
        for (int fd : c.keep) ::fcntl(fd, F_SETFD, 0);
        ::signal(SIGPIPE, SIG_DFL);
        // The signal mask survives exec, so one blocked in our thread would stay blocked in the
        // emulator.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // From here on a failure reaches the parent only as exit status 127, not as an
        // EngineError.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (own_group_) ::setpgid(pid_, pid_);  // either side may come first
    if (log_fd >= 0) ::close(log_fd);
    if (null_fd >= 0) ::close(null_fd);
}

Child::~Child() { stop(); }

bool Child::exited() {
    if (pid_ < 0) return true;
    int wstatus = 0;
    if (::waitpid(pid_, &wstatus, WNOHANG) != pid_) return false;
    status_ = status_of(wstatus);
    // Once reaped, the pid may be given to another process; -1 keeps stop() from signalling that
    // one.
    pid_ = -1;
    return true;
}

bool Child::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited()) {
        check_stop();
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll_step);
    }
    return true;
}

int Child::wait_for_end() {
    while (pid_ >= 0) {
        check_stop();
        int wstatus = 0;
        // This blocks without a time limit. A noted signal interrupts it with EINTR, and the next
        // turn's check_stop throws.
        const pid_t got = ::waitpid(pid_, &wstatus, 0);
        if (got == pid_) {
            status_ = status_of(wstatus);
            pid_ = -1;
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    return status_;
}

// It never calls check_stop, so it can run from the destructor while Stopped is under way. Calling
// it again once the child has ended does nothing.
void Child::stop() {
    if (pid_ < 0) return;
    // A negative pid makes kill() reach the whole process group.
    const pid_t target = own_group_ ? -pid_ : pid_;
    ::kill(target, SIGTERM);
    for (int i = 0; i < term_steps && !exited(); ++i) std::this_thread::sleep_for(poll_step);
    if (pid_ >= 0) {
        ::kill(target, SIGKILL);
        int wstatus = 0;
        while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
        }
        status_ = status_of(wstatus);
        // Kept because `pid_` is reset before the last signal to the group.
        const pid_t group = pid_;
        pid_ = -1;
        if (own_group_) ::kill(-group, SIGKILL);  // what it started, should any be left
    }
}

StopSignals::StopSignals() {
    // Only the outermost object clears the old note and installs handlers; an inner one must not
    // erase a signal already caught.
    if (stop_signals_alive++ > 0) return;
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait in poll() or read() comes back at once
    for (int i = 0; i < 3; ++i) ::sigaction(stop_signals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
    if (--stop_signals_alive > 0) return;
    for (int i = 0; i < 3; ++i) ::sigaction(stop_signals[i], &previous[i], nullptr);
}

int StopSignals::caught() { return stop_signal; }

void check_stop() {
    // The note is not cleared, so every later check throws again until a new outermost StopSignals
    // is made.
    if (const int sig = StopSignals::caught()) throw Stopped{sig};
}

std::string log_tail(const fs::path& log, int lines) {
    constexpr off_t window = 64 * 1024;
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // A log of 100000 bytes is read from 34464 on, so the first line found may be cut at its
    // start.
    const off_t from = size > window ? size - window : 0;
    std::string text(size_t(size - from), '\0');
    const ssize_t got = size > 0 ? ::pread(fd, text.data(), text.size(), from) : 0;
    ::close(fd);
    text.resize(got > 0 ? size_t(got) : 0);
    std::vector<std::string> last;
    for (size_t at = 0; at < text.size();) {
        // Text after the last newline counts as a line, but a closing newline adds no empty one:
        // "a\nb\n" gives two.
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        last.push_back(text.substr(at, end - at));
        if (int(last.size()) > lines) last.erase(last.begin());
        at = end + 1;
    }
    std::string out;
    for (const std::string& l : last) out += "  " + folder::escaped(l) + "\n";
    return out;
}

}  // namespace pcmachine
