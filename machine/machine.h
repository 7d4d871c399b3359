// The virtual AT: its devices, the host it runs under, and its trace.
#pragma once
#include <cassert>
#include <memory>

#include "machine/config.h"
#include "machine/host_link.h"
#include "machine/trace.h"

namespace machine {

class Video;
class Keyboard;
class DosConsole;
class DiskController;
class Printer;
class Cmos;
class Clock;
class Fpu;
class System;
class Storage;

class Machine {
public:
    // Loads every state file the config names; throws LoadError when one
    // does not load. Nothing is changed on disk by a failed load.
    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }

    Video& video() { return *video_; }
    Keyboard& keyboard() { return *keyboard_; }
    DosConsole& dos() { return *dos_; }
    DiskController& disks() { return *disks_; }
    Printer& printer() { return *printer_; }
    Cmos& cmos() { return *cmos_; }
    Clock& clock() { return *clock_; }
    Fpu& fpu() { return *fpu_; }
    System& system() { return *system_; }
    Trace& trace() { return trace_; }

    // The host that gives keys and paces the run; a machine without one
    // has no keys (every key wait ends the run as keys_exhausted).
    void set_host(Host* host) {
        host_ = host;
        link_.host_changed();
    }
    Host* host() const { return host_; }

    // The program waits for a key from the host: what is held for speed
    // goes out, and what is known of the files is forgotten, since others
    // may change them while the program waits.
    void waiting_for_key();

    // The value DOS hands over in AL at program start.
    uint8_t start_al() const { return start_al_; }
    void set_start_al(uint8_t al) { start_al_ = al; }

    // The machine that the platform calls of this thread go to (asked at
    // every call, so it is a plain load).
    static Machine& current() {
        assert(current_ && "no current machine");
        return *current_;
    }
    static Machine* current_or_null() { return current_; }

private:
    friend class MachineScope;
    static inline thread_local Machine* current_ = nullptr;
    // What the devices reach of the host: this machine's host, handed
    // this machine.
    class Link : public HostLink {
    public:
        explicit Link(Machine& m) : m_(m) { host_changed(); }
        void host_changed() { host_ = m_.host_; }
        bool wait_key(Keystroke& key) override;
        bool poll_key(Keystroke& key) override;
        void busy_wait(uint64_t iterations) override;
        void beep() override;

    private:
        Machine& m_;
    };

    MachineConfig config_;
    Trace trace_;
    Host* host_ = nullptr;
    Link link_{*this};
    uint8_t start_al_ = 0;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<DosConsole> dos_;
    std::unique_ptr<DiskController> disks_;
    std::unique_ptr<Storage> printer_output_;
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<Storage> cmos_file_;
    std::unique_ptr<Cmos> cmos_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Fpu> fpu_;
    std::unique_ptr<System> system_;
};

// Makes a machine the current one for the platform calls while it lives.
class MachineScope {
public:
    explicit MachineScope(Machine& m);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;
private:
    Machine* previous_;
};

}  // namespace machine
