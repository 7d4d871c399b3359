// The host's end of the boot diskette's COM1 test mode
// (bootdisk/link_protocol.h): an emulator whose COM1 is a pair of pipes,
// the events that come over it, and the answers that go back.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bootdisk/link_protocol.h"
#include "machine/host_link.h"

namespace pcmachine {

struct BootScreen {
    int mode = 3, row = 0, col = 0;
    std::array<uint8_t, bootlink::screen_bytes> page{};  // (character, attribute) pairs
    // Row r's characters as they stand (80 bytes).
    std::string row_text(int r) const;
};

struct BootEvent {
    enum class Kind { probe, key, run, end, broken, restart, error, screen, cmos };
    Kind kind = Kind::probe;
    std::string text;  // RUN's program, ERROR's file
    int code = 0;      // END's return code
    BootScreen screen;  // for screen
    std::array<uint8_t, bootlink::cmos_registers> cmos{};  // for cmos
};

// The emulator died, the line went silent too long, or it spoke nonsense.
struct BootLinkError {
    std::string message;
};

// A program whose terminal is a pseudo-terminal of 80 x 30 of its own,
// whose output (a text display) is read and dropped; its standard error
// goes to `log`.
class HiddenTerminal {
public:
    HiddenTerminal(const std::vector<std::string>& argv, const std::filesystem::path& log);
    ~HiddenTerminal();  // ends the program first
    HiddenTerminal(const HiddenTerminal&) = delete;
    HiddenTerminal& operator=(const HiddenTerminal&) = delete;

    bool exited();
    // Its exit status (128 + the signal that ended it) once it ends within
    // `limit`; -1 when it did not, and was ended.
    int wait(std::chrono::milliseconds limit);
    // Ends the program (SIGTERM, then SIGKILL).
    void stop();

private:
    int pid_ = -1, display_ = -1, status_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread drain_;
};

class BootLink {
public:
    // `argv`: the emulator and its arguments, with COM1 on its standard
    // input and output; its standard error goes to `log`.
    BootLink(const std::vector<std::string>& argv, const std::filesystem::path& log);
    // COM1 on a pseudo-terminal whose device `argv_for` names on the
    // emulator's command line; the emulator's own terminal is a
    // HiddenTerminal.
    BootLink(const std::function<std::vector<std::string>(const std::string& device)>& argv_for,
             const std::filesystem::path& log);
    ~BootLink();
    BootLink(const BootLink&) = delete;
    BootLink& operator=(const BootLink&) = delete;

    // The next event; throws BootLinkError when none comes in `limit`.
    BootEvent next(std::chrono::milliseconds limit);
    // The next event of this kind, answering probes on the way and
    // refusing anything else.
    BootEvent expect(BootEvent::Kind kind, std::chrono::milliseconds limit);

    void acknowledge();  // the answer to a probe: the test mode is on
    void send_key(const machine::Keystroke& key);
    void ask_screen();
    void ask_cmos();
    // Writes a CMOS register (0Eh-3Fh) and wants the next KEY answered.
    void write_cmos(uint8_t reg, uint8_t value);
    // Bytes as they stand to the emulator's standard input (its monitor,
    // where COM1 is elsewhere).
    void write_raw(const std::string& text);
    // Ends the emulator (SIGTERM, then SIGKILL).
    void stop();
    std::string log_tail() const;

private:
    uint8_t byte(std::chrono::steady_clock::time_point deadline);
    std::string line(std::chrono::steady_clock::time_point deadline);
    void send(const uint8_t* data, size_t size);

    bool exited();

    int pid_ = -1, to_ = -1, from_ = -1;
    int serial_slave_ = -1;
    std::unique_ptr<HiddenTerminal> terminal_;
    std::filesystem::path log_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
};

// For a person: COM1 on a pseudo-terminal whose host answers the
// diskette's probe with a program to start ('P', the menu key, the tail,
// CR), so the emulator opens on that program with the test mode off; then
// it reads and drops what comes, until it ends.
class BootStarter {
public:
    BootStarter(char menu_key, const std::string& tail);
    ~BootStarter();
    BootStarter(const BootStarter&) = delete;
    BootStarter& operator=(const BootStarter&) = delete;
    // The terminal device for the emulator's COM1.
    const std::string& device() const { return device_; }

private:
    int master_ = -1, slave_ = -1;
    std::string device_;
    std::atomic<bool> stopping_{false};
    std::thread answer_;
};

}  // namespace pcmachine
