#include "machine/image_write_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace machine {

namespace {
// Pages looked at past a write: a fault that mapped a large folio mapped
// these too, one that mapped a small one did not.
constexpr uint64_t pages_looked_at = 16;
constexpr uint64_t page_present = uint64_t(1) << 63;  // in an entry of /proc/self/pagemap
}  // namespace

ImageWriteMap::ImageWriteMap(int fd, uint64_t bytes)
    : fd_(fd), bytes_(bytes), page_(uint64_t(::sysconf(_SC_PAGESIZE))),
      ways_(size_t((bytes + stretch_bytes - 1) / stretch_bytes), Way::unknown) {}

ImageWriteMap::~ImageWriteMap() {
    unmap();
    if (pagemap_ >= 0) ::close(pagemap_);
}

bool ImageWriteMap::map() {
    if (base_) return true;
    if (!usable_ || bytes_ == 0) return false;
    if (pagemap_ < 0) pagemap_ = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    void* m = pagemap_ < 0 ? MAP_FAILED : ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) {
        usable_ = false;
        return false;
    }
    base_ = static_cast<uint8_t*>(m);
    return true;
}

void ImageWriteMap::unmap() {
    if (base_) ::munmap(base_, bytes_);
    base_ = nullptr;
    stretches_mapped_ = 0;
    last_stretch_ = UINT64_MAX;
}

bool ImageWriteMap::pages_mapped_past(uint64_t end) const {
    const uint64_t mapped_end = (bytes_ + page_ - 1) / page_ * page_;
    const uint64_t n = std::min(pages_looked_at, (mapped_end - std::min(end, mapped_end)) / page_);
    if (n == 0) return false;
    uint64_t entries[pages_looked_at];
    const uint64_t first = (reinterpret_cast<uintptr_t>(base_) + end) / page_;
    const ssize_t want = ssize_t(n * sizeof entries[0]);
    if (::pread(pagemap_, entries, size_t(want), off_t(first * sizeof entries[0])) != want) return false;
    return std::any_of(entries, entries + n, [](uint64_t e) { return (e & page_present) != 0; });
}

bool ImageWriteMap::all_data(uint64_t stretch) const {
    const uint64_t begin = stretch * stretch_bytes, end = std::min(begin + stretch_bytes, bytes_);
    const off_t hole = ::lseek(fd_, off_t(begin), SEEK_HOLE);
    return hole >= 0 && uint64_t(hole) >= end;
}

size_t ImageWriteMap::write(uint64_t offset, const uint8_t* in, size_t n) {
    if (n == 0 || n > largest_write || offset + n > bytes_) return 0;
    const uint64_t stretch = offset / stretch_bytes;
    Way& way = ways_[size_t(stretch)];
    // A fault readies a whole folio for writing, holes in it too, so a
    // stretch with a hole is written by call: a sparse image stays as
    // sparse as the writes leave it.
    if (way == Way::unknown && !all_data(stretch)) way = Way::call;
    if (way == Way::call || !map()) return 0;
    const iovec from{const_cast<uint8_t*>(in), n}, to{base_ + offset, n};
    const ssize_t put = ::process_vm_writev(::getpid(), &from, 1, &to, 1, 0);
    if (put <= 0) {
        // Refused here (a sandbox, an old kernel): every write goes by
        // call. Past the end of a cut image: only this one.
        if (put < 0 && errno != EFAULT) {
            usable_ = false;
            unmap();
        }
        return 0;
    }
    if (way == Way::unknown) way = pages_mapped_past((offset + n + page_ - 1) / page_ * page_) ? Way::map : Way::call;
    if (stretch != last_stretch_) {
        last_stretch_ = stretch;
        if (++stretches_mapped_ * stretch_bytes > mapped_bytes_kept) {
            // Unmapped, not lost: the pages stay in the page cache, dirty.
            ::madvise(base_, bytes_, MADV_DONTNEED);
            stretches_mapped_ = 1;
        }
    }
    return size_t(put);
}

void ImageWriteMap::settle() {
    unmap();
    std::fill(ways_.begin(), ways_.end(), Way::unknown);
}

}  // namespace machine
