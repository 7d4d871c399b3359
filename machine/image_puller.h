// The image pulled into the page cache ahead of a walk downwards, by a
// thread of its own: it reads 16 MB pieces below the walk from the top of
// each down, through the kernel's own read-ahead (sendfile to /dev/null:
// nothing is copied out). That read-ahead takes the file in large pages
// and asks the device in large requests; asking the kernel to read ahead
// (posix_fadvise) takes it page by page, in requests of half a megabyte,
// and a cold walk then runs at a third of the device's speed.
//
// The thread holds nothing the program reads: the pages land in the page
// cache, which every read and write goes through anyway, so it changes
// what is read in no way, only how soon it is there.
#pragma once
#include <cstdint>
#include <memory>

namespace machine {

class ImagePuller {
public:
    // Starts the thread for `fd` (not owned), which holds at least `bytes`;
    // nullptr when it cannot be started (no /proc, no /dev/null, no thread).
    static std::unique_ptr<ImagePuller> start(int fd, uint64_t bytes);
    // Lets the thread go, not waiting for the piece it is reading.
    ~ImagePuller();
    ImagePuller(const ImagePuller&) = delete;
    ImagePuller& operator=(const ImagePuller&) = delete;

    // The walk reads at `offset` now.
    void walk_at(uint64_t offset);

    static constexpr uint64_t piece_bytes = 16 << 20;
    static constexpr uint64_t pieces_ahead = 3;

    struct Shared;

private:
    explicit ImagePuller(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
    uint64_t piece_ = UINT64_MAX;  // the walk's piece, as last told
};

}  // namespace machine
