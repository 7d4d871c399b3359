// The puller brings the pieces below a walk into the page cache, from the
// walk's own piece down, and never waits on its way out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "machine/image_puller.h"
#include "tests/support/files.h"

namespace {

using machine::ImagePuller;

// Whether the page at `offset` is in the page cache, as mincore tells
// (which, unlike a read, starts no read-ahead of its own).
bool cached(int fd, uint64_t offset) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const off_t at = off_t(offset / uint64_t(page) * uint64_t(page));
    void* m = ::mmap(nullptr, size_t(page), PROT_READ, MAP_SHARED, fd, at);
    if (m == MAP_FAILED) return false;
    unsigned char resident = 0;
    const bool in = ::mincore(m, size_t(page), &resident) == 0 && (resident & 1);
    ::munmap(m, size_t(page));
    return in;
}

TEST(ImagePuller, PullsThePiecesBelowAWalkIntoThePageCache) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "disk-c.img";
    const uint64_t bytes = 2 * ImagePuller::piece_bytes + (1 << 20);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> data(1 << 20, 'D');
    for (uint64_t at = 0; at < bytes; at += data.size())
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), off_t(at)), ssize_t(data.size()));
    ASSERT_EQ(::fsync(fd), 0);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (cached(fd, 0)) GTEST_SKIP() << "this file system keeps its files in memory";

    std::unique_ptr<ImagePuller> puller = ImagePuller::start(fd, bytes);
    ASSERT_TRUE(puller);
    puller->walk_at(bytes - 1);
    const uint64_t lowest[] = {0, ImagePuller::piece_bytes / 2, ImagePuller::piece_bytes - 1};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto all_cached = [&] {
        for (uint64_t at : lowest)
            if (!cached(fd, at)) return false;
        return true;
    };
    while (!all_cached() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(all_cached());
    puller.reset();
    ::close(fd);
}

}  // namespace
