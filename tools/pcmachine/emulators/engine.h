// An engine of `pcmachine run`: an emulator that runs a real program of
// build/dos/ with a machine folder's drives. It takes a start and the key
// items, and gives the run's result in the host contract's own types: the
// snapshots, the exit status, how the run ended.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/keys.h"
#include "machine/config.h"

namespace pcmachine {

// A fixed disk as the engine attaches it: BIOS drive 80h + index.
struct EngineDrive {
    int index = 0;                 // 0 drive C (80h), 1 drive D (81h)
    std::filesystem::path image;   // the copy, or the folder's own with --write
    uint16_t cylinders = 0;
    uint8_t heads = 0, sectors = 0;
    bool is_copy = true;           // a copy of this run's, which the engine may lengthen
};

struct EngineStart {
    const machine::MachineConfig* config = nullptr;  // the folder, as it loaded
    std::chrono::sys_seconds clock{};  // where the clock starts: --clock, else the folder's
    std::filesystem::path dos_dir;  // build/dos/ or $PCMAINT_DOS_DIR: the user's .COM files
    std::filesystem::path work;     // an empty scratch folder of this run
    std::filesystem::path program;  // the .COM to run: the test copy, or the user's for a person
    std::string tail;               // its DOS command tail
    std::vector<EngineDrive> drives;
    std::array<uint8_t, 64> cmos{};  // the folder's registers
    std::filesystem::path printer_output;  // where printed bytes would go
    std::vector<int> keep_open;     // descriptors the emulator holds while it runs (the locks)
    // Called once the emulator has started (with --write: the folder's
    // images are marked then).
    std::function<void()> started = [] {};
    // With --write, for an engine whose CMOS reaches no file: given
    // registers 00h-3Fh as the program left them, once it has ended.
    std::function<void(const std::array<uint8_t, 64>&)> cmos_back;
};

// The engine cannot run (not installed, no display): exit status 69.
struct EngineError {
    std::string message;
};

// The run failed on the way (the emulator ended early, the guest spoke
// nonsense, a limit passed): exit status 70. `log` is the end of the
// emulator's own output, escaped.
struct EngineFailure {
    std::string message;
    std::string log;
};

// The longest a scripted run may last, whatever the guest does: 30
// minutes, or $PCMAINT_RUN_LIMIT seconds.
std::chrono::seconds scripted_run_limit();
// "30 minutes", "1 second": a limit as the messages say it.
std::string limit_text(std::chrono::milliseconds limit);

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::string name() const = 0;
    // What of the folder the engine can set: false refuses <printer> in a script.
    virtual bool sets_printer_state() const = 0;
    // Whether the engine boots pcmaint-boot.img, which holds the programs.
    virtual bool boots_diskette() const { return false; }
    // The longest command tail the engine passes on.
    virtual size_t longest_tail() const = 0;
    // Refuses a run the engine cannot do with these drives (throws
    // EngineError), before anything of the folder is touched.
    virtual void check_drives(const std::vector<EngineDrive>&) const {}
    // Runs the program headless with these keys, each typed when the
    // program asks for one. Throws EngineError, EngineFailure, Stopped.
    virtual host::RunResult run_scripted(const EngineStart& start, const std::vector<host::KeyItem>& items) = 0;
    // Opens the emulator for a person with the user's copy; gives the
    // emulator's exit status. Throws EngineError, also when there is no
    // display, saying so, and Stopped.
    virtual int run_for_person(const EngineStart& start) = 0;
};

// The engine of that name, or nullptr.
std::unique_ptr<Engine> make_engine(const std::string& name);

// The names of the engines, for the help and usage lines.
std::string engine_names();

// The emulator's program for an engine's name, as it is looked up on $PATH.
std::string emulator_program(const std::string& engine);

}  // namespace pcmachine
