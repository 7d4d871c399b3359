// Where a device keeps its state: bytes at offsets, read and written
// through at every call, as battery-backed memory keeps what is written.
// The file version is a machine folder's state file; the memory version
// lets a test build a device without a folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace machine {

class Storage {
public:
    virtual ~Storage() = default;
    virtual uint64_t size() const = 0;
    // False when the bytes cannot be read or written whole; a write that
    // returned true is in the file (a program killed after it keeps it).
    virtual bool read(uint64_t offset, std::span<uint8_t> out) = 0;
    virtual bool write(uint64_t offset, std::span<const uint8_t> bytes) = 0;
};

// An existing state file, opened for reading and writing (never blocking,
// regular files only); throws LoadError as open_state_file does.
class FileStorage : public Storage {
public:
    explicit FileStorage(const std::filesystem::path& path);
    ~FileStorage() override;
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;
    uint64_t size() const override;
    bool read(uint64_t offset, std::span<uint8_t> out) override;
    bool write(uint64_t offset, std::span<const uint8_t> bytes) override;

private:
    int fd_ = -1;
};

// An output file that bytes are appended to, made at the first write (so
// a machine that loads and prints nothing changes nothing); never blocking,
// so a pipe that nobody reads refuses the byte instead of hanging the run.
// Writes go to its end whatever the offset.
class AppendFileStorage : public Storage {
public:
    explicit AppendFileStorage(std::filesystem::path path) : path_(std::move(path)) {}
    ~AppendFileStorage() override;
    AppendFileStorage(const AppendFileStorage&) = delete;
    AppendFileStorage& operator=(const AppendFileStorage&) = delete;
    uint64_t size() const override;
    bool read(uint64_t offset, std::span<uint8_t> out) override;
    bool write(uint64_t offset, std::span<const uint8_t> bytes) override;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

class MemoryStorage : public Storage {
public:
    explicit MemoryStorage(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, std::span<uint8_t> out) override;
    bool write(uint64_t offset, std::span<const uint8_t> bytes) override;
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace machine
