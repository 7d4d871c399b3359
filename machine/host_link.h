// The narrow interface through which the machine reaches whoever runs it
// (the headless driver, the terminal, a test).
#pragma once
#include <atomic>
#include <cstdint>

namespace machine {

class Machine;

struct Keystroke {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    bool ctrl_break = false;
};

class Host {
public:
    virtual ~Host() = default;
    // Whether poll_key and tick may be asked of it now. Never of a host that
    // gives keys only when the program waits for one and does nothing
    // between the machine's calls (a script). Of a host that looks at its
    // terminal only now and then, only while its look flag is nonzero (a
    // beat came, or keys it has read wait); the flag is set before the
    // host is installed. Of any other, always.
    bool asked_now() const {
        return !keys_only_when_asked_ && (!look_flag_ || look_flag_->load(std::memory_order_relaxed) != 0);
    }
    // The program asks for a key and none is queued: give the next one.
    // False when there are no keys left (a finished script).
    virtual bool wait_key(Machine& m, Keystroke& key) = 0;
    // A key typed ahead while the program was busy, if any.
    virtual bool poll_key(Machine&, Keystroke&) { return false; }
    // A counted busy-wait of this many iterations (pacing in a terminal).
    virtual void busy_wait(Machine&, uint64_t /*iterations*/) {}
    // Called now and then during long work (screen refresh).
    virtual void tick(Machine&) {}
    // The console sounded the bell (BEL, a refused character of 0Ah).
    virtual void beep(Machine&) {}

protected:
    Host() = default;
    struct KeysOnlyWhenAsked {};
    explicit Host(KeysOnlyWhenAsked) : keys_only_when_asked_(true) {}
    void set_look_flag(const std::atomic<unsigned>* flag) { look_flag_ = flag; }

private:
    bool keys_only_when_asked_ = false;
    const std::atomic<unsigned>* look_flag_ = nullptr;
};

// The host as the devices reach it, without the machine around them: keys,
// pacing, the bell. The machine gives its devices one that forwards to
// whatever host runs it; a device test gives its own.
class HostLink {
public:
    virtual ~HostLink() = default;
    // The program waits for a key; false when there are none left.
    virtual bool wait_key(Keystroke& key) = 0;
    virtual bool poll_key(Keystroke& key) = 0;
    virtual void busy_wait(uint64_t iterations) = 0;
    virtual void beep() = 0;
    // Whether keys can come between the program's waits, now; when not,
    // there is no type-ahead to poll for (DOS looks at every character it
    // writes). A link without a host behind it is always polled.
    bool types_ahead() const { return !host_ || host_->asked_now(); }

protected:
    const Host* host_ = nullptr;  // the host the link forwards to, whose asked_now rules
};

// How a program run ends. Thrown by the machine through end_program and
// caught by the host only; program code never catches it.
enum class EndReason { dos_exit, ctrl_break, restart, keys_exhausted };

struct ProgramEnd {
    EndReason reason;
    int code;  // DOS return code for dos_exit
};

[[noreturn]] void end_program(EndReason reason, int code = 0);

}  // namespace machine
