// Runs the built pcmachine as a process and a temporary folder to run it on.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pcmachinetest {

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

Result pcmachine(const std::vector<std::string>& args);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& text);
// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace pcmachinetest
