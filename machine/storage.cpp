#include "machine/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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
