// Files a command is asked to write (--screen, --trace, --output) that are
// one of a machine folder's own: never written over, whatever the name.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "machine/config.h"

namespace folder {

// The folder's own files as far as they are known before the folder is
// locked: those of its machine.toml where that loads, else those of the
// default machine that a first use would make.
std::vector<std::filesystem::path> own_files_of(const std::filesystem::path& dir);

// The refusal of `output` as a file for `what` ("the screens") where it
// is one of `own` (own_files()) or a temporary of one: compared by device
// and inode where the file exists, else by its path with every link
// followed. "" where it is none ("-", standard output, never is).
std::string own_file_refusal(const std::vector<std::filesystem::path>& own, const std::filesystem::path& folder,
                             const std::string& output, const std::string& what);

}  // namespace folder
