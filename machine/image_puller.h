// The image pulled into the page cache ahead of a walk downwards, by a
// thread of its own, through the kernel's own read-ahead (sendfile to
// /dev/null), which asks the device in large requests. The thread holds
// nothing the program reads: it changes only how soon the pages are there.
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
