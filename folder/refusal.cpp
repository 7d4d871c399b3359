/*
 * Turns a load error into one line of text, first putting the file's path back under the folder as
 * given, because the choice of hint compares the two.
 */
#include "folder/refusal.h"

#include "folder/folder.h"

namespace folder {

namespace fs = std::filesystem;

fs::path named_file(const fs::path& file, const fs::path& dir) {
    if (dir.empty() || file.is_relative()) return file;
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec) return file;
    const fs::path inside = file.lexically_relative(root);
    // A file outside the root comes out with a leading ".." and keeps its own path.
    if (inside.empty() || inside == "." || *inside.begin() == "..") return file;
    return dir / inside;
}

std::string refusal_line(const machine::LoadError& e, const fs::path& dir) {
    const fs::path file = named_file(e.file, dir);
    std::string line = file.string() + ": " + e.fault;
    if (e.kind != machine::LoadError::missing || dir.empty()) return line;
    const bool the_folder = file == dir;
    // With dir "m", a missing m/machine.toml gets the first hint, m/cmos.bin the second.
    const bool no_machine = the_folder || file == dir / machine_toml_name;
    return line + " (pcmachine create " + dir.string() +
           (no_machine ? " makes a machine there)" : " makes the missing state files)");
}

}  // namespace folder
