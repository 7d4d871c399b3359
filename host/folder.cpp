/*
 * Returns a configuration with just the folder set and a CMOS image of zeros; the remaining
 * functions and the lock do nothing with their arguments.
 */
#include "host/folder.h"
namespace host {
machine::MachineConfig load_folder(const std::filesystem::path& dir) { machine::MachineConfig c; c.folder = dir; return c; }
void create_default_folder(const std::filesystem::path&) {}
void create_missing_state(const machine::MachineConfig&, const CreateOptions&) {}
std::array<uint8_t, 64> default_cmos(const machine::MachineConfig&) { return {}; }
FolderLock::FolderLock(const std::filesystem::path&) {}
FolderLock::~FolderLock() = default;
}  // namespace host
