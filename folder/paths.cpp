#include "folder/paths.h"

#include <deque>
#include <system_error>

namespace fs = std::filesystem;

namespace folder {

namespace {

bool inside(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return q != p.end();  // the folder itself is not inside
}

}  // namespace

std::string resolve_in_folder(const fs::path& root, const std::string& name, fs::path* resolved) {
    if (name.empty()) return "is empty";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    fs::path given(name);
    if (given.is_absolute()) return "is an absolute path";
    for (const fs::path& part : given)
        if (part == "..") return "leaves the folder (\"..\")";

    // Walk the parts, following each link as the system would, so that a
    // link anywhere on the way (or a dangling one at the end, which a
    // create would follow) is judged by where it really leads.
    std::deque<fs::path> todo(given.begin(), given.end());
    fs::path at = root;
    int links = 0;
    while (!todo.empty()) {
        fs::path part = todo.front();
        todo.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        fs::path next = at / part;
        std::error_code ec;
        fs::file_status st = fs::symlink_status(next, ec);
        if (!ec && fs::is_symlink(st)) {
            if (++links > 40) return "leads through too many links";
            fs::path target = fs::read_symlink(next, ec);
            if (ec) return "is a link that cannot be read";
            if (target.is_absolute()) at = target.root_path();
            const fs::path rest = target.relative_path();
            todo.insert(todo.begin(), rest.begin(), rest.end());
            continue;
        }
        at = next;
    }
    if (at == root) return "is the folder itself";
    if (!inside(root, at)) return "leads out of the folder through a link";
    *resolved = at;
    return {};
}

}  // namespace folder
