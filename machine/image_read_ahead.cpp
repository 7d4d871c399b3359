#include "machine/image_read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "machine/file_io.h"

namespace machine {

namespace {

// Without a puller, the kernel is asked for this much below the window
// ahead of time, a megabyte a call, so the device always has work queued.
constexpr uint64_t advice_bytes = 1 << 20;
constexpr uint64_t advice_pieces = 16;

}  // namespace

void ImageReadAhead::Free::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(4096)); }

ImageReadAhead::ImageReadAhead(int fd, uint64_t bytes, uint64_t track_bytes)
    : fd_(fd), bytes_(bytes), track_(std::clamp<uint64_t>(track_bytes, 1, window_bytes)) {}

bool ImageReadAhead::take(uint64_t offset, uint8_t* out, size_t n) {
    if (!data_ || offset < begin_ || offset - begin_ + n > valid_) return false;
    std::memcpy(out, data_.get() + (offset - begin_), n);
    return true;
}

bool ImageReadAhead::walk_down(uint64_t offset, uint8_t* out, size_t n) {
    if (offset + n > bytes_) return false;
    // Whole tracks, so that no byte is read twice on the way down.
    const uint64_t end = std::min((offset + n + track_ - 1) / track_ * track_, bytes_);
    const uint64_t span = window_bytes / track_ * track_;
    if (end - offset > span) return false;
    begin_ = end > span ? end - span : 0;
    advise_below(begin_);
    if (!data_) data_.reset(static_cast<uint8_t*>(::operator new[](window_bytes, std::align_val_t(4096))));
    valid_ = read_at(fd_, begin_, data_.get(), size_t(end - begin_));
    return take(offset, out, n);
}

void ImageReadAhead::advise_below(uint64_t offset) {
    if (!puller_ && !no_puller_) {
        puller_ = ImagePuller::start(fd_, bytes_);
        no_puller_ = !puller_;
    }
    if (puller_) {
        puller_->walk_at(offset);
        return;
    }
    const uint64_t piece = offset / advice_bytes;
    const uint64_t lowest = piece > advice_pieces ? piece - advice_pieces : 0;
    // A walk that starts afresh, or jumps past what was asked for.
    if (advised_ > piece || advised_ + advice_pieces < piece) advised_ = piece;
    while (advised_ > lowest) {
        --advised_;
        ::posix_fadvise(fd_, off_t(advised_ * advice_bytes), off_t(advice_bytes), POSIX_FADV_WILLNEED);
    }
}

}  // namespace machine
