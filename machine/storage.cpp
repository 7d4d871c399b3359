/*
 * Carries out the storage calls on a descriptor, on an append-only output file or on a vector. The
 * existing file is open for the object's whole life, while the output file is opened by name until
 * a first write gives it a descriptor. Failures come back as false, or as size 0, except that
 * opening an existing file throws.
 */
#include "machine/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/file_io.h"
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
    return read_all_at(fd_, offset, out.data(), out.size());
}

bool FileStorage::write(uint64_t offset, std::span<const uint8_t> bytes) {
    return write_all_at(fd_, offset, bytes.data(), bytes.size());
}

AppendFileStorage::~AppendFileStorage() {
    if (fd_ >= 0) ::close(fd_);
}

uint64_t AppendFileStorage::size() const {
    struct stat st {};
    // Before the first write there is no descriptor, so the name is asked; a file not yet made has
    // size 0.
    if (fd_ >= 0 ? ::fstat(fd_, &st) != 0 : ::stat(path_.c_str(), &st) != 0) return 0;
    return uint64_t(st.st_size);
}

bool AppendFileStorage::read(uint64_t offset, std::span<uint8_t> out) {
    // fd_ is open for writing only, so each read opens the file anew.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = read_all_at(fd, offset, out.data(), out.size());
    ::close(fd);
    return whole;
}

bool AppendFileStorage::write(uint64_t, std::span<const uint8_t> bytes) {
    // A failed open leaves fd_ at -1, and the next write tries again.
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    return write_all(fd_, bytes.data(), bytes.size());
}

bool MemoryStorage::read(uint64_t offset, std::span<uint8_t> out) {
    // Subtracting after the first test avoids overflow: of 10 bytes, offset 8 leaves 2, so 4 are
    // refused.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    return true;
}

bool MemoryStorage::write(uint64_t offset, std::span<const uint8_t> bytes) {
    // A gap before the offset is filled with zeros.
    if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + std::ptrdiff_t(offset));
    return true;
}

}  // namespace machine
