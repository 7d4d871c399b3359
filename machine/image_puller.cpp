#include "machine/image_puller.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "machine/file_io.h"

namespace machine {

namespace {
constexpr uint64_t pages_looked_at = 8;
}  // namespace

struct ImagePuller::Shared {
    int in = -1;    // the image, opened anew: a read-ahead state of its own
    int sink = -1;  // /dev/null
    uint64_t bytes = 0;
    std::mutex mutex;
    std::condition_variable told;
    bool stopping = false;
    uint64_t walk_piece = UINT64_MAX;  // none yet

    ~Shared() {
        if (in >= 0) ::close(in);
        if (sink >= 0) ::close(sink);
    }

    // Whether the piece is in the page cache already, as the page table of
    // a mapping of it tells at a few pages spread over it (mincore touches
    // no page: nothing is read, no fault; over a whole piece it would cost
    // a look-up a page).
    bool cached(uint64_t piece) const {
        const uint64_t begin = piece * piece_bytes, n = std::min(piece_bytes, bytes - begin);
        void* m = ::mmap(nullptr, size_t(n), PROT_READ, MAP_SHARED, in, off_t(begin));
        if (m == MAP_FAILED) return false;
        const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE)), pages = (n + page - 1) / page;
        bool all = true;
        for (uint64_t i = 0; i < pages_looked_at && all; ++i) {
            const uint64_t at = pages <= 1 ? 0 : i * (pages - 1) / (pages_looked_at - 1);
            unsigned char resident = 0;
            all = ::mincore(static_cast<uint8_t*>(m) + at * page, size_t(page), &resident) == 0 && (resident & 1);
        }
        ::munmap(m, size_t(n));
        return all;
    }

    void pull(uint64_t piece) {
        off_t at = off_t(piece * piece_bytes);
        uint64_t left = std::min(piece_bytes, bytes - uint64_t(at));
        while (left > 0) {
            const ssize_t n = ::sendfile(sink, in, &at, size_t(left));
            if (n <= 0) return;  // a failure, or an image cut shorter: the walk's own reads will tell
            left -= uint64_t(n);
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        uint64_t next = 0;  // the next piece to pull
        bool walking = false, done = false;
        while (!stopping) {
            if (walk_piece == UINT64_MAX) {
                told.wait(lock);
                continue;
            }
            // A walk that starts, passes what was pulled, or jumps up past
            // it goes on from its own piece.
            if (!walking || next > walk_piece || walk_piece > next + pieces_ahead) {
                next = walk_piece;
                walking = true;
                done = false;
            }
            if (done || walk_piece - next >= pieces_ahead) {
                told.wait(lock);  // far enough ahead, or down to the start
                continue;
            }
            const uint64_t piece = next;
            if (piece == 0)
                done = true;
            else
                --next;
            lock.unlock();
            if (!cached(piece)) pull(piece);
            lock.lock();
        }
    }
};

std::unique_ptr<ImagePuller> ImagePuller::start(int fd, uint64_t bytes) {
    auto shared = std::make_shared<Shared>();
    shared->bytes = bytes;
    // Opened anew, so that the read-ahead state is the thread's and the
    // file the very same.
    shared->in = reopen(fd, O_RDONLY | O_CLOEXEC);
    shared->sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (shared->in < 0 || shared->sink < 0 || bytes == 0) return nullptr;
    // The thread takes no signals: a fatal signal's handler, which ends
    // the trace, runs on the program's own thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        std::thread([shared] { shared->run(); }).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) return nullptr;
    return std::unique_ptr<ImagePuller>(new ImagePuller(std::move(shared)));
}

ImagePuller::ImagePuller(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

ImagePuller::~ImagePuller() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->told.notify_one();
}

void ImagePuller::walk_at(uint64_t offset) {
    const uint64_t piece = offset / piece_bytes;
    if (piece == piece_) return;  // told once a piece
    piece_ = piece;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->walk_piece = piece;
    }
    shared_->told.notify_one();
}

}  // namespace machine
