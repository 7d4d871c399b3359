#include "host/terminal_beat.h"

#include <pthread.h>

#include <csignal>

namespace host {

TerminalBeat::TerminalBeat(std::chrono::milliseconds every) : every_(every) {
    // The thread starts with every signal blocked: Ctrl-C's SIGINT, a
    // resize's SIGWINCH and the fatal ones stay the main thread's.
    sigset_t all_signals, before;
    sigfillset(&all_signals);
    pthread_sigmask(SIG_SETMASK, &all_signals, &before);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TerminalBeat::~TerminalBeat() {
    flags_.fetch_or(stop);
    // Through the mutex, so the thread is either before its test of the
    // flag or asleep when told.
    { std::lock_guard<std::mutex> lock(mutex_); }
    stopping_.notify_all();
    flags_.notify_all();
    thread_.join();
}

void TerminalBeat::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_.wait_for(lock, every_, [this] { return (flags_.load() & stop) != 0; })) return;
        }
        // No flag taken for a whole beat: the program waits for a key, and
        // the beat sleeps until it works again. (Waiting at once after
        // raising them would wake it at every take during work.)
        unsigned f = flags_.load();
        while ((f & all) == all && !(f & stop)) {
            flags_.wait(f);
            f = flags_.load();
        }
        if (f & stop) return;
        flags_.fetch_or(all);
    }
}

}  // namespace host
