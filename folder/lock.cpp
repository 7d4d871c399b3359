// The lock that keeps a second program off a folder while one runs.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "folder/folder.h"

namespace fs = std::filesystem;

namespace folder {

FolderLock::FolderLock(const fs::path& dir) {
    const fs::path p = dir / lock_file_name;
    // A lock file made here is taken away again unless the folder loads
    // (keep()), so a refused folder is left as it was. Between the two
    // opens another holder may take its own file away: try again then.
    bool made = false;
    for (int tries = 0; tries < 3; ++tries) {
        fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            made = true;
            break;
        }
        if (errno != EEXIST) break;
        fd_ = ::open(p.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ >= 0 || errno != ENOENT) break;
    }
    if (fd_ < 0) {
        int e = errno;
        if (e == ENOENT && !fs::is_directory(dir))
            throw machine::LoadError{machine::LoadError::missing, dir, "missing"};
        throw machine::LoadError{machine::LoadError::cannot_access, p,
                                 std::string("cannot be opened (") + std::strerror(e) + ")"};
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd_);
        fd_ = -1;
        if (e == EWOULDBLOCK) throw machine::LoadError{machine::LoadError::in_use, dir, "in use by another program"};
        throw machine::LoadError{machine::LoadError::cannot_access, p,
                                 std::string("cannot be locked (") + std::strerror(e) + ")"};
    }
    if (made) made_ = p;
}

void FolderLock::keep() { made_.clear(); }

void FolderLock::keep(const machine::MachineConfig& loaded) {
    keep();
    remove_leftovers(loaded);
}

FolderLock::~FolderLock() {
    // Unlinked while still held: a program that opened the file meanwhile
    // finds it locked, and one that comes later makes a new one.
    if (!made_.empty()) ::unlink(made_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace folder
