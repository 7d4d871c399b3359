// pcmachine create --image X=FILE: an image made elsewhere taken into a
// new folder as a drive's image.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/disk_format.h"
#include "machine/file_io.h"
#include "machine/state_file.h"
#include "tools/pcmachine/pcmachine.h"

namespace fs = std::filesystem;

namespace pcmachine {

namespace {

std::string why() { return std::strerror(errno); }

bool all_zero(const uint8_t* p, size_t n) { return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0); }

// Data stretches of the source are copied, holes and zero blocks left as
// holes, so a sparse image stays sparse.
bool copy_sparse(int in, int out, uint64_t size) {
    std::vector<uint8_t> buf(1 << 20);
    for (uint64_t at = 0; at < size;) {
        off_t data = ::lseek(in, off_t(at), SEEK_DATA);
        if (data < 0) break;  // a hole to the end (or no way to tell: read all)
        at = uint64_t(data);
        off_t hole = ::lseek(in, off_t(at), SEEK_HOLE);
        const uint64_t end = hole > data ? std::min(uint64_t(hole), size) : size;
        while (at < end) {
            const size_t n = size_t(std::min<uint64_t>(buf.size(), end - at));
            ssize_t got = ::pread(in, buf.data(), n, off_t(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            if (!all_zero(buf.data(), size_t(got))) {
                for (ssize_t done = 0; done < got;) {
                    ssize_t put = ::pwrite(out, buf.data() + done, size_t(got - done), off_t(at) + done);
                    if (put < 0 && errno == EINTR) continue;
                    if (put <= 0) return false;
                    done += put;
                }
            }
            at += uint64_t(got);
        }
    }
    return ::ftruncate(out, off_t(size)) == 0;
}

}  // namespace

int open_input_file(const fs::path& file, struct stat& st) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Refused{file.string() + ": cannot be read (" + why() + ")"};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Refused{file.string() + ": is not a file"};
    }
    return fd;
}

void check_adopted_image(const fs::path& source, char drive, const machine::DriveSpec& d, bool keep_tail) {
    struct stat st {};
    ::close(open_input_file(source, st));
    const uint64_t want = uint64_t(d.cylinders) * d.heads * d.sectors * machine::sector_bytes;
    const uint64_t size = uint64_t(st.st_size);
    const std::string geometry = std::to_string(d.cylinders) + "x" + std::to_string(int(d.heads)) + "x" +
                                 std::to_string(int(d.sectors));
    const std::string lead = source.string() + ": " + std::to_string(size) + " bytes, but drive " + drive + " of " +
                             geometry + " holds " + std::to_string(want);
    if (size < want) throw Refused{lead + "; nothing made"};
    if (size > want && !keep_tail)
        throw Refused{lead + " (--keep-tail takes the image with its last " + std::to_string(size - want) +
                      " bytes kept as they are); nothing made"};
}

bool is_copy_of(const fs::path& target, const fs::path& source) {
    struct stat a {}, b {};
    const int t = open_input_file(target, a), s = open_input_file(source, b);
    bool same = a.st_size == b.st_size;
    std::vector<uint8_t> x(1 << 20), y(1 << 20);
    for (uint64_t at = 0; same && at < uint64_t(a.st_size); at += x.size()) {
        const size_t n = size_t(std::min<uint64_t>(x.size(), uint64_t(a.st_size) - at));
        same = machine::read_all_at(t, at, x.data(), n) && machine::read_all_at(s, at, y.data(), n) &&
               std::memcmp(x.data(), y.data(), n) == 0;
    }
    ::close(t);
    ::close(s);
    return same;
}

std::string adopt_image(const fs::path& source, const fs::path& target) {
    struct stat st {};
    const int in = open_input_file(source, st);
    const fs::path temp = machine::temporary_name(target);
    const int out = machine::create_temporary(temp);
    if (out < 0) {
        const std::string e = why();
        ::close(in);
        throw machine::LoadError{machine::LoadError::cannot_access, target, "cannot be created: " + e};
    }
    // A clone shares the source's blocks until either is written, so
    // neither sees the other's writes: the one link that is safe.
    const bool cloned = ::ioctl(out, FICLONE, in) == 0;
    bool ok = cloned || copy_sparse(in, out, uint64_t(st.st_size));
    std::string fault = ok ? "" : why();
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        fault = why();
    }
    if (ok && ::link(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        fault = why();
    }
    ::unlink(temp.c_str());
    if (!ok) throw machine::LoadError{machine::LoadError::cannot_access, target, "cannot be created: " + fault};
    return cloned ? "a copy-on-write clone of " + source.string() : "copied from " + source.string();
}

}  // namespace pcmachine
