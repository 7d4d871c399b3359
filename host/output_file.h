// A --screen or --trace file: opened before anything else is made, emptied
// only when the run starts, so that a refused run leaves it as it was (and
// takes away again a file that it made). "-" is standard output.
#pragma once
#include <ext/stdio_filebuf.h>

#include <memory>
#include <ostream>
#include <string>

namespace host {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing without changing it; false (errno set) when
    // it cannot be written.
    bool open(const std::string& path);
    // The run starts: the file's old contents go.
    void start();
    // The run was refused before it started: a file made by open() goes.
    void discard();
    std::ostream& stream();
    // The file's descriptor (1 for standard output), for writes that
    // bypass stream(); -1 when not open.
    int fd() const;
    bool is_standard_output() const { return standard_output_; }

private:
    std::string path_;
    bool made_ = false;
    bool standard_output_ = false;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

}  // namespace host
