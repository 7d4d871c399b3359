// pcmachine's end of the boot diskette's COM1 test mode
// (bootdisk/link_protocol.h): an emulator whose COM1 is a pair of pipes or
// a pseudo-terminal, the events that come over it, and the answers that go
// back. Nothing the guest sends is believed: numbers are range checked,
// lines are bounded.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bootdisk/link_protocol.h"
#include "machine/host_link.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/com1_pty.h"
#include "tools/pcmachine/emulators/hidden_terminal.h"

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

// The emulator died, the line went silent too long, the run passed its
// limit, or the guest spoke nonsense. The message is escaped already.
struct BootLinkError {
    std::string message;
    bool emulator_ended = false;
};

class BootLink {
public:
    // COM1 on the emulator's standard input and output.
    explicit BootLink(ChildCommand emulator);
    // COM1 on a pseudo-terminal whose device `with_com1` puts on the
    // emulator's command line; the emulator's own terminal is hidden.
    explicit BootLink(const std::function<ChildCommand(const std::string& device)>& with_com1);
    // The same for a command line, its standard error to `log`.
    BootLink(const std::vector<std::string>& argv, const std::filesystem::path& log);
    BootLink(const std::function<std::vector<std::string>(const std::string& device)>& argv_with_com1,
             const std::filesystem::path& log);
    ~BootLink();
    BootLink(const BootLink&) = delete;
    BootLink& operator=(const BootLink&) = delete;

    // No wait goes past this point, whatever the guest sends.
    void set_run_limit(std::chrono::steady_clock::time_point end, const std::string& what);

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
    // Ends the emulator.
    void stop();

private:
    uint8_t byte(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit);
    std::string line(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit);
    void send(const uint8_t* data, size_t size);
    Child& child();
    BootLinkError past_limit() const;

    std::unique_ptr<Child> child_;
    std::unique_ptr<Com1Pty> com1_;
    std::unique_ptr<HiddenTerminal> terminal_;
    int to_ = -1, from_ = -1;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    std::chrono::steady_clock::time_point run_end_ = std::chrono::steady_clock::time_point::max();
    std::string run_limit_text_;
};

}  // namespace pcmachine
