/*
 * Reads and patches the 64-byte CMOS register file, reporting failures as LoadError with the path.
 * A write first runs the read for its size check and then changes only the bytes asked for. The
 * file is opened anew for each step, so no state is kept between calls.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/state_file.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

namespace {
[[noreturn]] void fault(const std::filesystem::path& p, const std::string& what, int e) {
    throw machine::LoadError{machine::LoadError::cannot_access, p, what + " (" + std::strerror(e) + ")"};
}
}  // namespace

std::array<uint8_t, 64> read_cmos_file(const std::filesystem::path& p) {
    int fd = machine::open_state_file(p, O_RDONLY);  // never waits on a pipe
    std::array<uint8_t, 64> r{};
    uint8_t extra = 0;
    ssize_t n = ::pread(fd, r.data(), r.size(), 0);
    // One byte asked for at offset 64 tells a longer file from one of exactly 64 bytes.
    ssize_t more = n == 64 ? ::pread(fd, &extra, 1, 64) : 0;
    // errno is saved before close can change it.
    int e = errno;
    ::close(fd);
    if (n < 0 || more < 0) fault(p, "cannot be read", e);
    if (n < 64)
        throw machine::LoadError{machine::LoadError::damaged, p,
                                 "short (" + std::to_string(n) + " bytes, 64 expected)"};
    if (more > 0) throw machine::LoadError{machine::LoadError::damaged, p, "longer than 64 bytes"};
    return r;
}

void write_cmos_bytes(const std::filesystem::path& p, unsigned offset, const uint8_t* bytes, size_t n) {
    read_cmos_file(p);  // only a whole register file is changed
    int fd = machine::open_state_file(p, O_WRONLY);
    ssize_t w = ::pwrite(fd, bytes, n, off_t(offset));
    int e = errno;
    // fsync makes the new bytes reach the disk before the call counts as done.
    if (w != ssize_t(n) || ::fsync(fd) != 0) {
        e = errno;
        ::close(fd);
        fault(p, "cannot be written", e);
    }
    ::close(fd);
}

}  // namespace pcmachine
