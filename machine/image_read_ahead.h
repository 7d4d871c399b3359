// The image read ahead of a walk downwards (the Surface Analysis walks
// from the top cylinder): one read call fills a window of whole tracks,
// ending where the walk's track ends, and the walk's reads are copies out
// of it; below it an ImagePuller (or, where none starts, the kernel) brings
// the image into the page cache. A write or a wait for a key drops the
// window, so no read sees bytes older than either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/image_puller.h"

namespace machine {

class ImageReadAhead {
public:
    // Reads `fd` (not owned), which holds at least `bytes` in tracks of
    // `track_bytes` from its start; nothing past them is read.
    ImageReadAhead(int fd, uint64_t bytes, uint64_t track_bytes);

    // Copies [offset, offset + n) into `out` when the window holds it.
    bool take(uint64_t offset, uint8_t* out, size_t n);
    // A walk downwards reads [offset, offset + n): the window is filled
    // from there down and the read taken from it; false when the file
    // could not be read there (the caller's own read call tells why).
    bool walk_down(uint64_t offset, uint8_t* out, size_t n);
    // Forgets the window.
    void drop() { valid_ = 0; }

    static constexpr uint64_t window_bytes = 256 << 10;

private:
    void advise_below(uint64_t offset);

    const int fd_;
    const uint64_t bytes_;
    const uint64_t track_;  // at most the window
    struct Free {
        void operator()(uint8_t* p) const;
    };
    // Page-aligned, as the kernel copies fastest; taken at the first walk,
    // so an image only looked at or written costs none.
    std::unique_ptr<uint8_t, Free> data_;
    uint64_t begin_ = 0;  // the window's offset in the file
    size_t valid_ = 0;    // bytes of it read; 0: none
    uint64_t advised_ = UINT64_MAX;  // the lowest megabyte asked of the kernel
    std::unique_ptr<ImagePuller> puller_;  // from the first walk downwards
    bool no_puller_ = false;
};

}  // namespace machine
