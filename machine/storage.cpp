#include "machine/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/state_file.h"

namespace machine {

FileStorage::FileStorage(const std::filesystem::path& path) : fd_(open_state_file(path, O_RDWR)) {}

FileStorage::~FileStorage() {
    if (fd_ >= 0) ::close(fd_);
}

uint64_t FileStorage::size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool FileStorage::read(uint64_t offset, std::span<uint8_t> out) {
    return ::pread(fd_, out.data(), out.size(), off_t(offset)) == ssize_t(out.size());
}

bool FileStorage::write(uint64_t offset, std::span<const uint8_t> bytes) {
    return ::pwrite(fd_, bytes.data(), bytes.size(), off_t(offset)) == ssize_t(bytes.size());
}

AppendFileStorage::~AppendFileStorage() {
    if (fd_ >= 0) ::close(fd_);
}

uint64_t AppendFileStorage::size() const {
    struct stat st {};
    if (fd_ >= 0 ? ::fstat(fd_, &st) != 0 : ::stat(path_.c_str(), &st) != 0) return 0;
    return uint64_t(st.st_size);
}

bool AppendFileStorage::read(uint64_t offset, std::span<uint8_t> out) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = ::pread(fd, out.data(), out.size(), off_t(offset)) == ssize_t(out.size());
    ::close(fd);
    return whole;
}

bool AppendFileStorage::write(uint64_t, std::span<const uint8_t> bytes) {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool MemoryStorage::read(uint64_t offset, std::span<uint8_t> out) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    return true;
}

bool MemoryStorage::write(uint64_t offset, std::span<const uint8_t> bytes) {
    if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + std::ptrdiff_t(offset));
    return true;
}

}  // namespace machine
