#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/state_file.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

void write_output(const std::filesystem::path& file, std::string_view text) {
    const std::filesystem::path temp = machine::temporary_name(file);
    auto fail = [&](const char* what) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        throw OutputError{file.string() + ": " + what + ": " + why};
    };
    const int fd = machine::create_temporary(temp);
    if (fd < 0) {
        const std::string why = std::strerror(errno);
        throw OutputError{file.string() + ": cannot be written: " + why};
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            fail("cannot be written");
        }
        done += size_t(n);
    }
    if (::close(fd) != 0) fail("cannot be written");
    if (::rename(temp.c_str(), file.c_str()) != 0) fail("cannot be written");
}

}  // namespace pcmachine
