// The beat that tells the work when to look at the terminal.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

// A thread of its own sleeps and raises a flag for each taker every few
// milliseconds, so that the machine's calls, many thousands a second
// during a scan, test a flag where they would read the clock. While
// nobody takes the flags (the program waits for a key) it sleeps until
// one is taken. Signals never go to its thread.
class TerminalBeat {
public:
    enum Taker : unsigned { poll = 1, tick = 2 };

    explicit TerminalBeat(std::chrono::milliseconds every);
    ~TerminalBeat();
    TerminalBeat(const TerminalBeat&) = delete;
    TerminalBeat& operator=(const TerminalBeat&) = delete;

    // Nonzero while a beat waits for a taker or keys are held: what the
    // machine tests before it asks the host anything during work.
    const std::atomic<unsigned>* flags() const { return &flags_; }
    // Whether the host holds keys read from the terminal, not yet handed over.
    void hold_keys(bool held) {
        if (held)
            flags_.fetch_or(keys, std::memory_order_relaxed);
        else
            flags_.fetch_and(~keys, std::memory_order_relaxed);
    }

    // True when a beat came for `taker` since it last took one; the first
    // take is true at once.
    bool take(Taker taker) {
        if (!(flags_.load(std::memory_order_relaxed) & taker)) return false;
        flags_.fetch_and(~unsigned(taker), std::memory_order_relaxed);
        flags_.notify_one();
        return true;
    }

private:
    static constexpr unsigned all = poll | tick;
    static constexpr unsigned stop = 4;
    static constexpr unsigned keys = 8;
    void run();

    const std::chrono::milliseconds every_;
    std::atomic<unsigned> flags_{all};
    std::mutex mutex_;
    std::condition_variable stopping_;
    std::thread thread_;
};

}  // namespace host
