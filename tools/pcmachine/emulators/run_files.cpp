#include "tools/pcmachine/emulators/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "folder/escaped.h"
#include "tools/pcmachine/emulators/engine.h"

namespace pcmachine {

namespace fs = std::filesystem;

namespace {

constexpr const char* owner_name = ".owner";          // locked by the run as long as it lives
constexpr const char* outside_name = "made-outside";  // the files noted by note_made_outside

fs::path temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

// A scratch folder of ours whose run is gone: a folder of this user (not
// a link), whose owner file nobody holds locked.
bool abandoned(const fs::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    const int fd = ::open((dir / owner_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

void remove_abandoned(const fs::path& base, const std::string& scratch_prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        if (dir.filename().string().rfind(scratch_prefix, 0) != 0 || !abandoned(dir)) continue;
        remove_made_outside(dir);
        std::error_code gone;
        fs::remove_all(dir, gone);
    }
}

}  // namespace

ScratchDir::ScratchDir(std::string_view kind) {
    const fs::path base = temporary_folder();
    const std::string prefix = "pcmachine-" + std::string(kind) + "-";
    remove_abandoned(base, prefix);
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw EngineError{"cannot make a scratch folder: " + std::string(std::strerror(errno))};
    path_ = pattern;
    // Locked under another name first, so that no other run's cleaning
    // finds the owner file free in between.
    const fs::path made = path_ / ".owner-new";
    lock_ = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0 || ::rename(made.c_str(), (path_ / owner_name).c_str()) != 0) {
        const std::string why = std::strerror(errno);
        if (lock_ >= 0) ::close(lock_);
        std::error_code ec;
        fs::remove_all(path_, ec);
        throw EngineError{"cannot make a scratch folder: " + why};
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (std::getenv("PCMAINT_KEEP_SCRATCH")) {
        fs::remove(path_ / owner_name, ec);  // kept: no longer a run's, so no run removes it
        std::cerr << "pcmachine: scratch folder kept: " << folder::escaped(path_.string()) << "\n";
    } else {
        remove_made_outside(path_);
        fs::remove_all(path_, ec);
    }
    ::close(lock_);
}

void note_made_outside(const fs::path& work, const fs::path& file) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return;
    std::ofstream(work / outside_name, std::ios::app) << fs::absolute(file).string() << "\n";
}

void remove_made_outside(const fs::path& work) {
    std::ifstream in(work / outside_name);
    for (std::string line; std::getline(in, line);) {
        // Only what note_made_outside is given: a lock file of an image.
        struct stat st {};
        if (line.size() < 6 || line.compare(line.size() - 5, 5, ".lock") != 0) continue;
        if (::lstat(line.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(line.c_str());
    }
}

size_t GrowingFile::read_more() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    size_t got_all = 0;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, off_t(bytes_.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (bytes_.size() + size_t(got) > bound_) {
            ::close(fd);
            throw EngineFailure{folder::escaped(path_.filename().string()) + " grew past " +
                                    std::to_string(bound_ >> 20) + " MB, more than any run writes; the run was ended",
                                ""};
        }
        bytes_.insert(bytes_.end(), chunk, chunk + got);
        got_all += size_t(got);
    }
    ::close(fd);
    return got_all;
}

std::vector<uint8_t> read_bounded(const fs::path& path, uint64_t bound) {
    GrowingFile file(path, bound);
    file.read_more();
    return file.bytes();
}

std::string room_note(const fs::path& dir) {
    // Less than this is no room: a screen record, a config or a key script
    // would not fit.
    constexpr uint64_t least_room = 64 * 1024;
    struct statvfs st {};
    if (::statvfs(dir.c_str(), &st) != 0 || uint64_t(st.f_bavail) * st.f_frsize >= least_room) return "";
    return ": no room left in the file system of " + folder::escaped(dir.string()) +
           " (TMPDIR names another folder for the run's files)";
}

}  // namespace pcmachine
