// The files of one run of `pcmachine run`: its scratch folder, which the
// next run recognises and removes when the run's pcmachine is gone, the
// files an emulator makes outside it, and the files an emulator writes,
// read with a bound.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pcmachine/emulators/engine.h"

namespace pcmachine {

// $TMPDIR/pcmachine-KIND-XXXXXX, with a lock file that the command (and
// its emulator) holds. Made after removing the scratch folders of that
// kind whose lock nobody holds: those of killed commands.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view kind = "run");  // throws EngineError
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    int lock_fd() const { return lock_; }

private:
    std::filesystem::path path_;
    int lock_ = -1;
};

// Notes in the scratch folder `work` a file that the emulator is about to
// make outside it, unless it is there already; remove_made_outside takes
// the noted files away again (so does the cleaning of a killed run's
// scratch folder).
void note_made_outside(const std::filesystem::path& work, const std::filesystem::path& file);
void remove_made_outside(const std::filesystem::path& work);

// A file that another process writes, read from where the last read
// ended; past `bound` bytes in all, EngineFailure saying so.
class GrowingFile {
public:
    GrowingFile(std::filesystem::path path, uint64_t bound) : path_(std::move(path)), bound_(bound) {}
    // The bytes that came since the last call, added to `bytes()`.
    size_t read_more();
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::filesystem::path path_;
    uint64_t bound_;
    std::vector<uint8_t> bytes_;
};

// "" while the file system that holds `dir` has room; else a note that
// it has none, for the message of a write that failed there.
std::string room_note(const std::filesystem::path& dir);

// What `make` gives: the making of a run's files in `work`, where a file
// system error is EngineError, with room_note(work).
template <class Make>
auto making_run_files(const std::filesystem::path& work, Make make) -> decltype(make()) {
    try {
        return make();
    } catch (const std::filesystem::filesystem_error& e) {
        throw EngineError{std::string("cannot make the run's files: ") + e.what() + room_note(work)};
    }
}

// A whole file of at most `bound` bytes (EngineFailure past it); empty
// when it is not there.
std::vector<uint8_t> read_bounded(const std::filesystem::path& path, uint64_t bound);

}  // namespace pcmachine
