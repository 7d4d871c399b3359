#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "machine/file_io.h"

namespace host {

OutputFile::~OutputFile() {
    if (stream_) stream_->flush();
}

bool OutputFile::open(const std::string& path) {
    path_ = path;
    if (path == "-") {
        standard_output_ = true;
        return true;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    made_ = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

void OutputFile::start() {
    if (!buffer_) return;
    const int fd = buffer_->fd();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    (void)::ftruncate(fd, 0);
    // ext4 writes a file emptied like this to disk the moment it is let go
    // (for programs that rewrite a file and never sync it), so every run
    // would end by writing its whole trace out, and the next run would
    // wait for that before it could empty the file again. Letting go of
    // the emptied file once, through a second descriptor, ends that: the
    // file reaches the disk as a new file does.
    if (int again = machine::reopen(fd, O_WRONLY | O_CLOEXEC); again >= 0) ::close(again);
}

void OutputFile::discard() {
    stream_.reset();
    buffer_.reset();
    if (made_) ::unlink(path_.c_str());
    made_ = false;
}

int OutputFile::fd() const { return standard_output_ ? 1 : buffer_ ? buffer_->fd() : -1; }

std::ostream& OutputFile::stream() { return standard_output_ ? std::cout : *stream_; }

}  // namespace host
