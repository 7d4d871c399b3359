/*
 * Compares an output path with the files a machine folder owns. own_files_of() lists those from
 * the folder's configuration, or from the default one where loading throws a LoadError, and
 * own_file_refusal() follows the links of the output and of the listed files, stopping at the
 * first match. An empty string means no match.
 */
#include "folder/own_files.h"

#include <sys/stat.h>

#include <system_error>

#include "folder/folder.h"
#include "machine/state_file.h"

namespace fs = std::filesystem;

namespace folder {

namespace {

// The path with every link followed, also where the file (or the file a
// link names) does not exist yet: a write would create it there.
fs::path resolved(fs::path p) {
    std::error_code ec;
    p = fs::absolute(p, ec);
    // weakly_canonical() leaves a dangling last link as it is, so links at the end are followed by
    // hand first; the limit of 40 ends a circle of links.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return fs::weakly_canonical(p, ec).lexically_normal();
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::vector<fs::path> own_files_of(const fs::path& dir) {
    try {
        return own_files(load_folder(dir));
    } catch (const machine::LoadError&) {
        return own_files(default_config(dir));
    }
}

std::string own_file_refusal(const std::vector<fs::path>& own, const fs::path& folder, const std::string& output,
                             const std::string& what) {
    if (output == "-" || output.empty()) return "";
    struct stat out {};
    const bool exists = ::stat(output.c_str(), &out) == 0;
    const fs::path out_path = resolved(output);
    for (const fs::path& f : own) {
        struct stat st {};
        const fs::path own_path = resolved(f);
        const bool temporary = machine::is_temporary_of(own_path, out_path);
        // Hard links to one file have different paths, so only device and inode show that out.txt
        // is also disk-c.img.
        if (!temporary && own_path != out_path && !(exists && ::stat(f.c_str(), &st) == 0 && same_file(st, out)))
            continue;
        return output + ": is " + (temporary ? "a temporary of " : "") + "the machine's own " +
               own_path.lexically_relative(resolved(folder)).generic_string() + ", not a file for " + what;
    }
    return "";
}

}  // namespace folder
