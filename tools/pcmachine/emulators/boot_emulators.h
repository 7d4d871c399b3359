// The emulators that run the boot diskette's programs: the machine
// folder's PC as the builders of emulator_args.h make it, booting the
// diskette, with COM1 for its test mode and a display for a person or
// none. `pcmachine run --engine qemu|bochs` and the tests start them so.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/config.h"
#include "tools/pcmachine/emulators/emulator_args.h"

namespace pcmachine {

// Headless: no display, COM1 on QEMU's standard input and output. For a
// person: QEMU's curses display in the terminal, COM1 on the terminal
// device `serial_device` (empty: none).
std::vector<std::string> qemu_boot_command(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                                           const EmulatorFiles& files, std::chrono::sys_seconds clock,
                                           bool headless, const std::string& serial_device = "");

enum class BochsBios { bochs, seabios };

// The bochsrc: bochs_config's PC, its text display (`term`), COM1 on the
// terminal device `serial_device` (empty: none), its log in `log`, a CPU
// model whose reset the Bochs BIOS survives, and the BIOS.
std::string bochs_boot_config(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                              const EmulatorFiles& files, std::chrono::sys_seconds clock,
                              const std::string& serial_device, const std::filesystem::path& log, BochsBios bios);

// Bochs on that config, in bochs_time_zone; `commands` holds "c" for its
// debugger's prompt (Debian's Bochs is built with the debugger, which
// stops at the start).
std::vector<std::string> bochs_boot_command(const std::filesystem::path& config, const std::filesystem::path& commands);

}  // namespace pcmachine
