// pcmachine create --image X=FILE: an image made elsewhere taken into a
// new folder as a drive's image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/disk_format.h"
#include "machine/file_io.h"
#include "machine/state_file.h"
#include "tools/pcmachine/image_copy.h"
#include "tools/pcmachine/pcmachine.h"

namespace fs = std::filesystem;

namespace pcmachine {

namespace {

// Reads errno, so it has to be called before any other call, even a close, can change it.
std::string why() { return std::strerror(errno); }

}  // namespace

// Compares sizes only: the file is opened to fill st and closed at once, and its content is not
// read. Throws Refused on a mismatch and returns quietly on a fit.
void check_adopted_image(const fs::path& source, char drive, const machine::DriveSpec& d, bool keep_tail) {
    struct stat st {};
    ::close(open_input_file(source, st));
    // Widened before the first multiplication, so the product is taken in 64 bits. With 512-byte
    // sectors, 615x4x17 gives 21411840.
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

// Files of different sizes are told apart without reading, and two empty files count as equal. A
// read that fails gives false, the same as a difference.
bool is_copy_of(const fs::path& target, const fs::path& source) {
    struct stat a {}, b {};
    const int t = open_input_file(target, a), s = open_input_file(source, b);
    bool same = a.st_size == b.st_size;
    std::vector<uint8_t> x(1 << 20), y(1 << 20);
    for (uint64_t at = 0; same && at < uint64_t(a.st_size); at += x.size()) {
        // The last block is cut to what is left: a file of 2.5 MiB is compared as 1, 1 and 0.5
        // MiB.
        const size_t n = size_t(std::min<uint64_t>(x.size(), uint64_t(a.st_size) - at));
        same = machine::read_all_at(t, at, x.data(), n) && machine::read_all_at(s, at, y.data(), n) &&
               std::memcmp(x.data(), y.data(), n) == 0;
    }
    ::close(t);
    ::close(s);
    return same;
}

// The image is written under a temporary name and gets its real name only when complete, so a
// failed copy never shows up as target.
std::string adopt_image(const fs::path& source, const fs::path& target) {
    struct stat st {};
    const int in = open_input_file(source, st);
    const fs::path temp = machine::temporary_name(target);
    const int out = machine::create_temporary(temp);
    if (out < 0) {
        // Taken before the close below, which may set errno anew.
        const std::string e = why();
        ::close(in);
        throw machine::LoadError{machine::LoadError::cannot_access, target, "cannot be created: " + e};
    }
    // A clone (copy_image) is the one link that is safe: neither file sees
    // the other's writes.
    bool cloned = false;
    bool ok = copy_image(in, out, uint64_t(st.st_size), cloned);
    std::string fault = ok ? "" : why();
    ::close(in);
    // A close can report a write error that came late, so it counts as a failed copy. When the
    // copy had already failed, its own fault is kept.
    if (::close(out) != 0 && ok) {
        ok = false;
        fault = why();
    }
    // link fails if target already exists, where a rename would replace it. The temporary name is
    // removed afterwards either way; after a good link the data lives on under target.
    if (ok && ::link(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        fault = why();
    }
    ::unlink(temp.c_str());
    if (!ok) throw machine::LoadError{machine::LoadError::cannot_access, target, "cannot be created: " + fault};
    return cloned ? "a copy-on-write clone of " + source.string() : "copied from " + source.string();
}

}  // namespace pcmachine
