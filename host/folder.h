// The machine folder: machine.toml, its state files, the default machine.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/disk_store.h"

namespace host {

// Reads and checks machine.toml; every path resolved inside the folder.
// Throws machine::LoadError naming the file and the fault.
machine::MachineConfig load_folder(const std::filesystem::path& dir);

// The default machine, written into an empty or missing folder.
void create_default_folder(const std::filesystem::path& dir);

struct CreateOptions {
    std::optional<int> interleave = 3;  // nullopt: unformatted
    std::vector<machine::TrackRef> marked_bad[2];  // per drive C, D
};

// Makes every state file the config names that is missing.
void create_missing_state(const machine::MachineConfig& config, const CreateOptions& options);

// A valid configuration for the machine, with its checksum.
std::array<uint8_t, 64> default_cmos(const machine::MachineConfig& config);

// Held while a program runs on the folder; a second holder is refused.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& dir);  // throws machine::LoadError
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
private:
    int fd_ = -1;
};

}  // namespace host
