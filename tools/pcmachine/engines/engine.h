// An engine of `pcmachine run`: an emulator that runs a real program of
// build/dos/ with a machine folder's drives. Everything else of a run (the
// key script, copies of the images, snapshot lines, exit statuses) is
// shared; an engine only starts its emulator and carries the two streams
// of the test copy's link across (platform/dos/script_link.h): the script
// records in, the screen records out.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

struct EngineRun {
    const machine::MachineConfig* config = nullptr;  // the folder, as it loaded
    std::chrono::sys_seconds clock{};  // where the clock starts: --clock, else the folder's
    std::filesystem::path dos_dir;  // the .COM files and the diskette (dos_files.h)
    std::filesystem::path work;     // an empty scratch folder of this run
    std::filesystem::path program;  // the .COM to run: the test copy, or the user's for a person
    std::string tail;               // its DOS command tail
    std::vector<EngineDrive> drives;
    std::filesystem::path cmos;     // a copy of cmos.bin, for engines that take one
    std::filesystem::path printer_output;  // where printed bytes would go
    std::vector<uint8_t> script;    // the key script's records; empty for a person
};

struct EngineResult {
    std::vector<uint8_t> screens;  // the screen records, as the test copy sent them
    std::string log;               // the emulator's own output, for a failure
};

// A failure of the engine itself (not installed, ended too early).
struct EngineError {
    std::string message;
    bool emulator_failed = false;  // it ran, and failed or was killed: not a run that could not start
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::string name() const = 0;
    // What of the folder the engine can set: false refuses <printer> in a script.
    virtual bool sets_printer_state() const = 0;
    // Whether the test copy writes the folder's CMOS (registers 0Eh-3Fh)
    // into the engine's at the start, for an engine whose CMOS is not
    // loaded from a file.
    virtual bool cmos_through_program() const = 0;
    // Whether the engine boots pcmaint-boot.img, which holds the programs.
    virtual bool boots_diskette() const { return false; }
    // Refuses a run the engine cannot do with these drives (throws
    // EngineError), before anything of the folder is touched.
    virtual void check_drives(const std::vector<EngineDrive>&) const {}
    // Runs the test copy headless until its end record came or the
    // emulator ended. Throws EngineError.
    virtual EngineResult run_scripted(const EngineRun& run) = 0;
    // Opens the emulator for a person with the user's copy; gives the
    // emulator's exit status, or -1 when a signal to pcmachine
    // (RunSignals) ended it. Throws EngineError, also when there is no
    // display, saying so.
    virtual int run_for_person(const EngineRun& run) = 0;
};

// The engine of that name, or nullptr.
std::unique_ptr<Engine> make_engine(const std::string& name);

// The names of the engines, for the help and usage lines.
std::string engine_names();

}  // namespace pcmachine
