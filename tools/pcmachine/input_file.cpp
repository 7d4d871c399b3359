// A file that a command reads from outside the folder (an image to adopt,
// a CMOS image to import).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

int open_input_file(const std::filesystem::path& file, struct stat& st) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Refused{file.string() + ": cannot be read (" + std::strerror(errno) + ")"};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Refused{file.string() + ": is not a file"};
    }
    return fd;
}

}  // namespace pcmachine
