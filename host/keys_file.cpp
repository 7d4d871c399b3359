/*
 * Reads a key script whole into memory, or leaves the reason in `refusal` and returns nothing.
 * Once the file is open, every failure goes into one fault string instead of returning at once, so
 * the descriptor is closed in a single place.
 */
#include "host/keys_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

const char* const too_long = "more than 1 MB, longer than any key script";

std::string cannot_read(const std::string& source, const std::string& why) {
    return source + ": cannot read the keys (" + why + ")";
}

}  // namespace

std::string keys_too_long(const std::string& source) { return cannot_read(source, too_long); }

std::optional<std::string> read_keys_file(const std::string& path, std::string& refusal) {
    auto refuse = [&](const std::string& why) {
        refusal = cannot_read(path, why);
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(std::strerror(errno));
    struct stat st {};
    std::string fault;
    if (::fstat(fd, &st) != 0) fault = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) fault = "it is a folder";
    else if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > keys_file_limit) fault = too_long;
    std::string text;
    // Read to its end, but never past the limit: a pipe or device has no size.
    char buf[4096];
    // Skipped when the checks above found a fault; a read interrupted by a signal is tried again.
    while (fault.empty()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fault = std::strerror(errno);
        if (n <= 0) break;
        // A text of exactly the limit passes; the block that would exceed it is dropped and the
        // loop ends.
        if (text.size() + size_t(n) > keys_file_limit) fault = too_long;
        else text.append(buf, size_t(n));
    }
    ::close(fd);
    // An empty file is no fault and gives an empty string.
    if (!fault.empty()) return refuse(fault);
    return text;
}

}  // namespace host
