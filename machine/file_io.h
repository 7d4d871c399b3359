// Whole reads and writes of a file descriptor: the calls repeated until
// every byte is through, a signal's interruption retried. Safe to call
// from a signal handler.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

// The bytes read at `offset`: n, or fewer at the file's end or a failure
// (errno then tells which, 0 at the end).
size_t read_at(int fd, uint64_t offset, void* out, size_t n);
inline bool read_all_at(int fd, uint64_t offset, void* out, size_t n) { return read_at(fd, offset, out, n) == n; }

// Writes all of `in` at `offset`, or at the file's position; false at the
// first failure (errno says why; 0 when the file took nothing).
bool write_all_at(int fd, uint64_t offset, const void* in, size_t n);
bool write_all(int fd, const void* in, size_t n);

// The file behind `fd` opened anew with `flags`, through /proc/self/fd: the
// very same file, with a file description (a position, a read-ahead state)
// of its own; -1 where that cannot be (no /proc).
int reopen(int fd, int flags);

}  // namespace machine
