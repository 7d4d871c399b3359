/*
 * Moves whole blocks through a file descriptor by repeating the system call until the count is
 * reached. Both writers share one loop and differ only in the call they hand it: pwrite at a
 * computed offset, or write at the file's own position. A separate helper opens the same file
 * again.
 */
#include "machine/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace machine {

size_t read_at(int fd, uint64_t offset, void* out, size_t n) {
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n) {
        // Pointer, length and offset all advance by done: if 60 of 100 bytes arrive, the next call
        // asks for 40 at offset + 60.
        const ssize_t got = ::pread(fd, to + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A zero return sets no errno, so an older value is cleared to tell the end from a
        // failure.
        if (got == 0) errno = 0;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

namespace {
// Each piece through `put` (one write call) until all is through.
template <class Put>
bool put_all(const void* in, size_t n, Put put) {
    const auto* from = static_cast<const uint8_t*>(in);
    size_t done = 0;
    while (done < n) {
        const ssize_t put_now = put(from + done, n - done, done);
        if (put_now < 0 && errno == EINTR) continue;
        if (put_now == 0) errno = 0;
        if (put_now <= 0) return false;
        done += size_t(put_now);
    }
    return true;
}
}  // namespace

bool write_all_at(int fd, uint64_t offset, const void* in, size_t n) {
    return put_all(in, n, [&](const uint8_t* p, size_t left, size_t done) {
        return ::pwrite(fd, p, left, off_t(offset + done));
    });
}

bool write_all(int fd, const void* in, size_t n) {
    return put_all(in, n, [&](const uint8_t* p, size_t left, size_t) { return ::write(fd, p, left); });
}

int reopen(int fd, int flags) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::open(self, flags);
}

}  // namespace machine
