// QEMU booting a diskette for the tests of this folder: its command line
// with COM1 and the monitor where a test wants them, and a screen row read
// through the monitor.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pcmachine/emulators/com1_link.h"

namespace bootdisk_test {

bool have_qemu();

// `s` without its trailing blanks.
std::string trimmed(std::string s);

std::vector<std::string> qemu_diskette(const std::filesystem::path& diskette, const std::string& serial,
                                       const std::string& monitor);

// A row of the screen through QEMU's monitor on the link's standard input,
// read again until it shows `want` (30 seconds at most).
std::string row_through_monitor(pcmachine::BootLink& monitor, const std::filesystem::path& dir, int row,
                                const std::string& want);

}  // namespace bootdisk_test
