#include "tools/pcmachine/emulators/saved_terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace pcmachine {

namespace {

// From the background too: a process that is not the terminal's
// foreground would be stopped by SIGTTOU.
void give_back(const struct termios& attrs) {
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &before);
    ::tcsetattr(0, TCSAFLUSH, &attrs);
    sigaction(SIGTTOU, &before, nullptr);
}

}  // namespace

SavedTerminal::SavedTerminal() {
    saved_ = ::tcgetattr(0, &attrs_) == 0;
    if (!saved_) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    watcher_ = ::fork();
    if (watcher_ == 0) {
        // The terminal's signals are the person's keys to the emulator.
        for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP}) ::signal(sig, SIG_IGN);
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
        }
        give_back(attrs_);
        ::_exit(0);
    }
    ::close(fds[0]);
    if (watcher_ < 0) ::close(fds[1]);
    else watch_ = fds[1];
}

SavedTerminal::~SavedTerminal() {
    if (!saved_) return;
    give_back(attrs_);
    if (watch_ >= 0) {
        ::close(watch_);
        while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void SavedTerminal::tidy_screen() {
    if (!saved_ || !::isatty(1)) return;
    static const char reset[] = "\033[0m\033[?25h\033[?1049l\r\n";
    [[maybe_unused]] const ssize_t n = ::write(1, reset, sizeof reset - 1);
}

}  // namespace pcmachine
