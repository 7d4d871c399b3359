// What one PC is made of: the owner's machine.toml, resolved to paths.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace machine {

enum class VideoKind { color, mono };
enum class FpuKind { host, emulated, none };
enum class DefectOp { read, format, recalibrate };

struct DefectSpec {
    uint16_t cylinder = 0;
    uint8_t head = 0;
    uint8_t sector = 0;  // 0: the whole track
    DefectOp op = DefectOp::read;
    uint8_t status = 0x10;
    uint32_t times = 0;  // 0: always; N: the first N attempts of each run
};

struct DriveSpec {
    std::filesystem::path image;        // absolute, inside the folder
    std::filesystem::path track_store;  // absolute, inside the folder
    uint16_t cylinders = 615;
    uint8_t heads = 4;
    uint8_t sectors = 17;
    // The highest cylinder BIOS function 08h reports; nullopt: cylinders - 2,
    // the top cylinder left out as the diagnostic one.
    std::optional<uint16_t> highest_cylinder;
    std::vector<DefectSpec> defects;
};

// What function 08h reports as the drive's highest cylinder.
inline uint16_t reported_highest(const DriveSpec& d) {
    return d.highest_cylinder.value_or(d.cylinders >= 2 ? uint16_t(d.cylinders - 2) : uint16_t(0));
}

enum class PrinterMode { ready, offline, paper_out, fails_after };

struct PrinterState {
    PrinterMode mode = PrinterMode::ready;
    uint32_t fails_after = 0;  // bytes taken before it stops, for fails_after
};

// "ready", "offline", "paper-out", "fails-after:N"; nullopt when not one of them.
std::optional<PrinterState> parse_printer_state(std::string_view text);
std::string printer_state_name(const PrinterState& state);

struct MachineConfig {
    std::filesystem::path folder;
    uint8_t model = 0xFC;
    uint8_t rom_byte = 0x32;
    uint32_t cpu_mhz = 8;
    VideoKind video = VideoKind::color;

    FpuKind fpu_kind = FpuKind::emulated;
    std::string fpu_fault;  // emulated only
    bool fpu_switch = true;

    std::filesystem::path printer_output;  // absolute, inside the folder
    PrinterState printer_state;

    std::optional<DriveSpec> disks[2];  // [0] drive C (80h), [1] drive D (81h)

    std::filesystem::path cmos_file;          // cmos.bin
    std::filesystem::path clock_offset_file;  // clock offset, seconds

    // --clock: the virtual clock starts here and stands still for this run.
    std::optional<std::chrono::sys_seconds> fixed_clock;
};

// A folder that does not load: what kind of fault, the file by its full
// path, and the fault as the refusal line words it. The kind is what a
// caller acts on (a missing file gets the command that makes it).
struct LoadError {
    enum Kind {
        missing,        // the file or folder is not there
        in_use,         // another program holds the folder
        bad_config,     // machine.toml names no machine this can be
        damaged,        // a state file is there but not what it must be
        cannot_access,  // the system refuses to read, write or make it
    };
    Kind kind;
    std::filesystem::path file;
    std::string fault;
};

}  // namespace machine
