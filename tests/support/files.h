// Temporary folders and whole files, for tests.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder (its canonical
// path), removed with everything in it at the end.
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

std::string read_file(const std::filesystem::path& p);  // "" when it cannot be read
void write_file(const std::filesystem::path& p, const std::string& bytes);  // whole; throws when it fails

// Names and sizes of everything below a folder, to show nothing changed.
std::set<std::string> listing(const std::filesystem::path& dir);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace testsupport
