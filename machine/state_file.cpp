/*
 * Opens state files and makes and recognises the temporaries beside them. An existing file is
 * opened without waiting, checked to be a regular file and then set back to blocking; failures are
 * thrown as LoadError. A temporary is instead reported by descriptor or errno. Its name carries
 * the process number, and the last two functions match that form again.
 */
#include "machine/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "machine/config.h"

namespace machine {

int open_state_file(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since the stat below can overwrite errno.
        int e = errno;
        if (e == ENOENT) throw LoadError{LoadError::missing, path, "missing"};
        // A folder opened for writing: say what it is, not the errno.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw LoadError{LoadError::damaged, path, "is not a file"};
        throw LoadError{LoadError::cannot_access, path, std::string("cannot be opened: ") + std::strerror(e)};
    }
    struct stat st {};
    // Asks the descriptor, so a name that changes hands after the open makes no difference. A
    // folder opened read-only is caught here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw LoadError{LoadError::damaged, path, "is not a file"};
    }
    // Reads and writes of a regular file never wait anyway; the flag only
    // kept the open from waiting on a pipe.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::filesystem::path temporary_name(const std::filesystem::path& file) {
    std::filesystem::path temp = file;
    // += adds no separator: process 412 turns "a.bin" into "a.bin.new-412".
    temp += ".new-" + std::to_string(::getpid());
    return temp;
}

int create_temporary(const std::filesystem::path& temp) {
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST) {
        ::unlink(temp.c_str());  // a link is removed itself, never its target
        // Tried once more only: if the name is still taken, the caller gets -1 and EEXIST.
        fd = ::open(temp.c_str(), flags, 0644);
    }
    return fd;
}

namespace {
// ".new" or ".new-DIGITS"
bool is_temporary_suffix(std::string_view s) {
    if (s == ".new") return true;
    if (!s.starts_with(".new-") || s.size() == 5) return false;
    for (char c : s.substr(5))
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

bool is_temporary_name(std::string_view name) {
    // Each ".new" is tried, as the first may belong to the name: "a.new.new-12" fails at 1 and
    // matches at 5.
    for (size_t at = name.find(".new"); at != std::string_view::npos; at = name.find(".new", at + 1))
        if (at > 0 && is_temporary_suffix(name.substr(at))) return true;
    return false;
}

bool is_temporary_of(const std::filesystem::path& file, const std::filesystem::path& entry) {
    // Parents are compared as written: "./a" and "a" count as different folders.
    if (entry.parent_path() != file.parent_path()) return false;
    const std::string own = file.filename().string(), name = entry.filename().string();
    return name.size() > own.size() && name.compare(0, own.size(), own) == 0 &&
           is_temporary_suffix(std::string_view(name).substr(own.size()));
}

}  // namespace machine
