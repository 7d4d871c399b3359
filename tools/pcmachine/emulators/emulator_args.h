// What an emulator is given to be a machine folder's PC: the QEMU command
// line, the Bochs config and the CMOS image made for Bochs. `export` prints
// them for a person; `run` starts the engine with them. The files are
// parameters, so that a caller can point the engine at copies.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/config.h"

namespace pcmachine {

// The files an engine reads and writes. An empty path leaves that part out.
struct EmulatorFiles {
    std::filesystem::path drive_images[2];  // drive C, drive D
    std::filesystem::path printer_output;   // QEMU's parallel port 1: appended to
    // Bochs's parallel port 1: Bochs empties the file when it starts, so it
    // is never the folder's printer output.
    std::filesystem::path bochs_printer_output;
    std::filesystem::path floppy;           // a 1.44 MB diskette, write-protected; given: the PC boots from it
    std::filesystem::path bochs_cmos;       // Bochs: the 128-byte image its config loads
};

// The folder's own files: its images, its printer output; for Bochs the
// CMOS image beside cmos.bin and "<printer output>-bochs" beside the
// printer output (printer-bochs.txt); no diskette.
EmulatorFiles folder_files(const machine::MachineConfig& c);

// What the folder's clock shows now: its fixed clock for this run, else
// the host's local time plus the folder's offset. Throws LoadError for a
// damaged offset file.
std::chrono::sys_seconds folder_clock(const machine::MachineConfig& c);

inline constexpr const char* qemu_program = "qemu-system-i386";

// The arguments after the program name: an i440FX PC with the drives on
// the first IDE channel at their own geometry (no translation), the clock
// started at `clock`, the printer appended to its output, the memory that
// the CMOS image names, no network card. Throws LoadError for a path that
// QEMU cannot take.
std::vector<std::string> qemu_args(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                                   const EmulatorFiles& files, std::chrono::sys_seconds clock);

// A bochsrc: the drives as flat ATA disks at their geometry without
// translation, the clock started at `clock`, the printer port, the CMOS
// image `files.bochs_cmos`, boot from the diskette or else the fixed disk.
// No display library is named: the caller adds one. Throws LoadError for
// a path that a bochsrc cannot hold literally.
std::string bochs_config(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                         const EmulatorFiles& files, std::chrono::sys_seconds clock);

// The time zone Bochs runs in. It reads time0 as standard time, shows its
// clock in the zone's local time and takes a time a program sets as
// daylight time: in a zone whose daylight time has no offset and the
// offset 0, all three are the folder's time as it stands.
inline constexpr const char* bochs_time_zone = "STD0DST0,M3.5.0,M10.5.0";

// The 128 registers Bochs loads: the folder's configuration, with the boot
// order (diskette first when `boot_floppy`, then the fixed disk), diskette
// A as a 1.44 MB drive when `boot_floppy`, and the checksum made again.
// Drive types: none for a drive the folder lacks; a stored type Bochs's
// BIOS takes is kept (drive C 0-14, drive D none); any other, and type 47,
// becomes type 47 with the drive's geometry as its parameters.
std::array<uint8_t, 128> bochs_cmos(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                                    bool boot_floppy);

// One argument as a POSIX shell reads it back unchanged.
std::string shell_quoted(const std::string& word);

}  // namespace pcmachine
