// Writes of a track or so through a shared mapping of the image, where that
// is cheaper than a write call. A write call costs the kernel a walk over
// every block of each page-cache folio it touches, so where the image sits
// in large folios (after a plain sequential read of it, say) every track
// pays for megabytes; a mapping is faulted in once a folio and then costs
// a copy. Where the folios are small (after a read-ahead the kernel was
// asked for) a mapping faults every 4 KB and the call is cheaper. So each
// 2 MB stretch of the image is judged at its first write there, by whether
// the fault mapped the pages past the write as well, and written the
// cheaper way from then on. A stretch with a hole is always written by
// call.
//
// The kernel does the copy into the mapping (process_vm_writev to this
// process), as it does for a write call: where another program cut the
// image shorter the copy fails and the caller writes by call, where a copy
// of our own would end the program with SIGBUS; and a program killed in
// the middle of a write leaves whole pages, never a torn sector. The data
// is in the page cache when write() returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

class ImageWriteMap {
public:
    // Writes to `fd` (not owned, open for writing), which holds at least
    // `bytes`; nothing past them is mapped.
    ImageWriteMap(int fd, uint64_t bytes);
    ~ImageWriteMap();
    ImageWriteMap(const ImageWriteMap&) = delete;
    ImageWriteMap& operator=(const ImageWriteMap&) = delete;

    // Writes the first bytes of [offset, offset + n) through the mapping
    // and gives how many: all of them, or fewer (none, say) where the
    // mapping does not take them, for the caller to write with a call.
    size_t write(uint64_t offset, const uint8_t* in, size_t n);

    // The program waits: another program may change the image and its
    // page cache meanwhile. The pages are unmapped, so the next write
    // faults again and the kernel stamps the file's modification time then,
    // and every stretch is judged afresh.
    void settle();

    // The longest write the mapping takes: a track of 63 sectors. Longer
    // writes (a cylinder) cost a call one walk a folio anyway.
    static constexpr size_t largest_write = 63 * 512;
    static constexpr uint64_t stretch_bytes = 2 << 20;
    // Pages kept mapped at most: past them, all are unmapped, so the
    // program's resident size stays small.
    static constexpr uint64_t mapped_bytes_kept = 16 << 20;

private:
    enum class Way : uint8_t { unknown, map, call };
    bool map();
    void unmap();
    // Whether pages just past `end` (a page boundary) are in this
    // process's page table.
    bool pages_mapped_past(uint64_t end) const;
    // Whether the stretch holds data throughout, no hole.
    bool all_data(uint64_t stretch) const;

    const int fd_;
    const uint64_t bytes_;
    const uint64_t page_;
    uint8_t* base_ = nullptr;
    bool usable_ = true;  // false once mapping or copying is refused here
    int pagemap_ = -1;    // this process's page table, to see what a fault mapped
    std::vector<Way> ways_;  // one a stretch
    uint64_t stretches_mapped_ = 0;  // stretches written since the pages were last unmapped
    uint64_t last_stretch_ = UINT64_MAX;
};

}  // namespace machine
