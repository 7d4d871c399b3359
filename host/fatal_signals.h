// The signals that end a process, taken over for a while by a handler
// that does its part and then lets the signal take the course it had
// before: a handler installed earlier, a sanitizer's report, the default
// death. A signal the process was started ignoring (nohup) stays ignored.
#pragma once
#include <csignal>
#include <iterator>

namespace host {

class FatalSignals {
public:
    using Handler = void (*)(int sig, siginfo_t* info, void* context);

    // Installs `handler` for every fatal signal not ignored.
    void take(Handler handler);
    // The handlers from before take(), back.
    void give_back();
    // Last in the handler (async-signal-safe): the signal goes where it
    // went before. A fault happens again when the handler returns; a
    // signal sent is sent again and delivered then.
    void pass_on(int sig, const siginfo_t* info);

private:
    // SIGINT only comes from outside in the terminal (Ctrl-C is a key in
    // raw mode); taken here, curses does not exit with 1 on it.
    static constexpr int signals_[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGQUIT, SIGINT};
    static constexpr int count_ = int(std::size(signals_));
    struct sigaction previous_[count_] = {};
    bool taken_[count_] = {};
};

}  // namespace host
