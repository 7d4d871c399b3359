// A machine folder in a temporary directory, for tests.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/headless.h"
#include "machine/config.h"
#include "folder/drive_files.h"

namespace testsupport {

struct DriveOptions {
    uint16_t cylinders = 615;
    uint8_t heads = 4;
    uint8_t sectors = 17;
    std::optional<uint16_t> highest_cylinder;  // nullopt: cylinders - 2
    std::optional<int> interleave = 3;  // nullopt: unformatted
    std::vector<folder::TrackRef> marked_bad;
    std::vector<machine::DefectSpec> defects;
};

struct MachineOptions {
    uint8_t model = 0xFC;
    uint8_t rom_byte = 0x32;
    machine::VideoKind video = machine::VideoKind::color;
    machine::FpuKind fpu = machine::FpuKind::emulated;
    std::string fpu_fault;
    bool fpu_switch = true;
    machine::PrinterState printer;
    std::optional<DriveOptions> c = DriveOptions{};
    std::optional<DriveOptions> d;
    // nullopt: the valid configuration pcmachine would write.
    std::optional<std::array<uint8_t, 64>> cmos;
    // Fixed clock for every run; nullopt: host clock plus offset.
    std::optional<std::chrono::sys_seconds> clock =
        std::chrono::sys_days{std::chrono::year{1987} / 12 / 25} + std::chrono::hours{10};
};

class TempMachine {
public:
    explicit TempMachine(const MachineOptions& options = {});
    ~TempMachine();
    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // The folder loaded as a program run would load it.
    machine::MachineConfig config() const;

    // Loads the folder afresh and runs the program headless; the trace of
    // the chosen devices lands in *trace when given.
    host::RunResult run(host::ProgramMain program, std::string_view keys, std::string_view tail = "",
                        std::string* trace = nullptr, uint32_t trace_devices = 0x3FF);

    std::string printer_output() const;
    std::array<uint8_t, 64> cmos() const;

private:
    std::filesystem::path dir_;
    std::optional<std::chrono::sys_seconds> clock_;
};

}  // namespace testsupport
