// The folder's path rule: every file a machine names lies inside it.
#pragma once
#include <filesystem>
#include <string>

namespace folder {

// `name` as written in machine.toml, resolved against the folder `root`
// (canonical) with every link followed. Returns the fault, empty when the
// name is good, and the resolved path in *resolved. Refused: an empty
// name, an absolute one, one with a ".." part or a control character,
// one that is the folder itself, one that leads out through a link.
std::string resolve_in_folder(const std::filesystem::path& root, const std::string& name,
                              std::filesystem::path* resolved);

}  // namespace folder
