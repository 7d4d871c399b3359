/*
 * Copies a disk image as a clone where FICLONE works, else through copy_sparse, which goes from
 * one data stretch to the next. The version that takes paths opens both files, lets the version on
 * descriptors do the copying, and throws with the errno kept from the step that failed.
 */
#include "tools/pcmachine/image_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "machine/disk_files.h"
#include "machine/file_io.h"

namespace pcmachine {

namespace {

// Zero blocks are skipped and not written, so `out` must be empty at the start, or old bytes would
// show through.
bool copy_sparse(int in, int out, uint64_t size) {
    std::vector<uint8_t> buf(1 << 20);
    for (uint64_t at = 0; at < size;) {
        off_t data = ::lseek(in, off_t(at), SEEK_DATA);
        if (data < 0) break;  // a hole to the end (or no way to tell: read all)
        at = uint64_t(data);
        off_t hole = ::lseek(in, off_t(at), SEEK_HOLE);
        const uint64_t end = hole > data ? std::min(uint64_t(hole), size) : size;
        while (at < end) {
            const size_t got = machine::read_at(in, at, buf.data(), size_t(std::min<uint64_t>(buf.size(), end - at)));
            if (got == 0) return false;
            if (!machine::all_zero(buf.data(), got) && !machine::write_all_at(out, at, buf.data(), got)) return false;
            at += got;
        }
    }
    // Gives the copy its full length when the image ends in a hole or in zeros, which no write has
    // reached.
    return ::ftruncate(out, off_t(size)) == 0;
}

}  // namespace

bool copy_image(int in, int out, uint64_t size, bool& cloned) {
    // A clone shares the source's blocks until either is written, so
    // neither sees the other's writes.
    cloned = ::ioctl(out, FICLONE, in) == 0;
    return cloned || copy_sparse(in, out, size);
}

void copy_image(const std::filesystem::path& source, const std::filesystem::path& target) {
    auto fail = [&](int e) {
        throw std::filesystem::filesystem_error("cannot copy the image", source, target, std::error_code(e, std::generic_category()));
    };
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) fail(errno);
    struct stat st {};
    const int out = ::fstat(in, &st) == 0 ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
    if (out < 0) {
        const int e = errno;
        ::close(in);
        fail(e);
    }
    bool cloned = false;
    bool ok = copy_image(in, out, uint64_t(st.st_size), cloned);
    int e = errno;
    ::close(in);
    // close can be the first to report a failed write; an error from the copy itself is kept over
    // it.
    if (::close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) fail(e);
}

}  // namespace pcmachine
