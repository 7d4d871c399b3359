// The machine folder: machine.toml, its state files, the default machine.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"
#include "folder/drive_files.h"

namespace folder {

// The files of a folder that machine.toml does not name.
inline constexpr const char* machine_toml_name = "machine.toml";
inline constexpr const char* cmos_file_name = "cmos.bin";
inline constexpr const char* clock_offset_file_name = "clock-offset";
inline constexpr const char* lock_file_name = "machine.lock";
// Each drive's track store lies beside its image: "<image>.tracks".
inline constexpr const char* track_store_suffix = ".tracks";

// Reads and checks machine.toml; every path resolved inside the folder.
// Throws machine::LoadError naming the file and the fault.
machine::MachineConfig load_folder(const std::filesystem::path& dir);

// The same checks on a machine.toml text meant for `dir` (errors name
// dir/machine.toml); the folder need not exist yet.
machine::MachineConfig parse_machine_toml(std::string_view text, const std::filesystem::path& dir);

// The machine.toml text for a config, with comments; paths written
// relative to config.folder.
std::string machine_toml_text(const machine::MachineConfig& config);

// The names machine.toml gives them.
const char* fpu_kind_name(machine::FpuKind kind);
const char* defect_op_name(machine::DefectOp op);

// The default machine for `dir` (paths resolved lexically inside it).
machine::MachineConfig default_config(const std::filesystem::path& dir);

// The default machine, written into an empty or missing folder, or into
// one that holds_only_first_use_leftovers(): machine.toml comes last, so a
// folder is either complete or left for the next first use to finish. A
// machine.toml already there is kept, and only the missing state made.
void create_default_folder(const std::filesystem::path& dir);

// Whether the folder holds nothing but what a first use killed on the way
// leaves: files of the default machine (no machine.toml), their
// temporaries, the lock file.
bool holds_only_first_use_leftovers(const std::filesystem::path& dir);

// Bochs's files beside the folder's: the CMOS image its config loads,
// "cmos-bochs.bin" beside cmos.bin (Bochs writes it back when it stops,
// so it is never cmos.bin), and its printer output, "printer-bochs.txt"
// beside "printer.txt" (Bochs empties that file when it starts); empty
// where the machine has no printer output.
std::filesystem::path bochs_cmos_file(const machine::MachineConfig& config);
std::filesystem::path bochs_printer_file(const machine::MachineConfig& config);

// The files of a loaded folder that are the machine's own: machine.toml,
// every state file it names or that lies beside them (cmos.bin,
// clock-offset, Bochs's files), the lock file.
std::vector<std::filesystem::path> own_files(const machine::MachineConfig& config);

// Removes the temporaries that runs killed while writing left beside the
// machine's own files ("cmos.bin.new-PID"). Only under the folder's lock,
// once the folder has loaded.
void remove_leftovers(const machine::MachineConfig& config);

// Writes machine_toml_text(config) as config.folder/machine.toml, whole or
// not at all; false (and nothing written) when one exists.
bool write_new_machine_toml(const machine::MachineConfig& config);

struct CreateOptions {
    std::optional<int> interleave = 3;  // nullopt: unformatted; folder::interleave_unknown
    // Whether the interleave was asked for: where not, the track store made
    // for an image that is already there records its tracks' format as
    // unknown, since another program made that image.
    bool interleave_given = false;
    std::vector<folder::TrackRef> marked_bad[2];  // per drive C, D
};

// The default machine's format: interleave 3, its one track marked bad.
CreateOptions default_create_options();

// Makes every state file the config names that is missing.
void create_missing_state(const machine::MachineConfig& config, const CreateOptions& options);

// The note that another program changed a drive's image since pcmaint
// last wrote it, naming the files relative to the folder.
std::string outside_write_note(const machine::MachineConfig& config, const machine::DriveSpec& drive);

// A valid configuration for the machine, with its checksum.
std::array<uint8_t, 64> default_cmos(const machine::MachineConfig& config);

// Held while a program runs on the folder; a second holder is refused.
// The lock file it makes goes again with the lock unless keep() is called
// once the folder has loaded: a folder refused is left as it was.
class FolderLock {
public:
    // The locked descriptor, for a child that holds the lock as long as it runs.
    int fd() const { return fd_; }
    explicit FolderLock(const std::filesystem::path& dir);  // throws machine::LoadError
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    void keep();
    // The folder has loaded as `loaded`: the lock file stays, and the
    // temporaries that killed runs left go (remove_leftovers).
    void keep(const machine::MachineConfig& loaded);
private:
    int fd_ = -1;
    std::filesystem::path made_;  // the lock file this lock made, until kept
};

}  // namespace folder
