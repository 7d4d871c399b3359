// The one line that refuses a folder that does not load, as the programs
// and pcmachine write it.
#pragma once
#include <filesystem>
#include <string>

#include "machine/config.h"

namespace folder {

// `file` as its user would name it: a file inside the folder stands under
// `dir` as the command line gave it (the machine names its files by their
// resolved paths); any other as it stands. `dir` empty: `file` as it is.
std::filesystem::path named_file(const std::filesystem::path& file, const std::filesystem::path& dir);

// "FILE: FAULT" with FILE as named_file() gives it; for a missing file the
// command that makes it. Not escaped: the caller's one-line writer does it.
std::string refusal_line(const machine::LoadError& e, const std::filesystem::path& dir);

}  // namespace folder
