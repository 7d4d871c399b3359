// A temporary folder for machine-folder tests.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace foldertest {

namespace fs = std::filesystem;

// Gives a test a folder of its own, made on construction and removed with its contents on
// destruction, and helpers that write, read and list files. Copies are forbidden because two
// owners would both remove the folder.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pcmaint-folder-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the string's own buffer.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = fs::canonical(pattern);
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names and sizes of everything in a folder, to show nothing changed.
inline std::set<std::string> listing(const fs::path& dir) {
    // Sorted, since directory order is unspecified.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.insert(e.path().lexically_relative(dir).string() + ":" +
                   (e.is_regular_file() ? std::to_string(e.file_size()) : "-"));
    return out;
}

}  // namespace foldertest
