// The two files of a drive: the flat image and the track store beside it.
// Every write goes to the file at once (pwrite in place, nothing held back
// across calls), so a process killed at any moment leaves each file as of
// its last completed write. Nothing is synced to the device: the files
// have to outlive the program, not the host.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"
#include "machine/disk_format.h"
#include "machine/image_read_ahead.h"
#include "machine/record_table.h"

namespace machine {

// The drive's geometry; throws LoadError naming `file` when no drive can
// have it.
DiskGeometry checked_geometry(const DriveSpec& drive_spec, const std::filesystem::path& file);

// The image as a file: its size and the time it was last modified.
struct ImageStamp {
    uint64_t bytes = 0;
    int64_t modified_ns = 0;  // since the epoch
    bool operator==(const ImageStamp&) const = default;
};
// The image's stamp now; nullopt when it cannot be looked at.
std::optional<ImageStamp> image_stamp(const std::filesystem::path& image);

// What a track store knows of its image: nothing (a store of version 1),
// the image's stamp as pcmaint last wrote it, or that a program was
// writing the image and did not finish (its stamp then is the one before).
enum class ImageRecord : uint8_t { none = 0, stamped = 1, writing = 2 };
struct ImageNote {
    ImageRecord record = ImageRecord::none;
    ImageStamp stamp;
};

// Whether another program changed the image since pcmaint last wrote it.
enum class ImageChange { unknown, unchanged, changed };
ImageChange image_change(const ImageNote& note, const std::optional<ImageStamp>& now);

class DiskImage {
public:
    // Opens the image for reading and writing (or, to look only, for
    // reading); it must hold at least `bytes` (a longer file is taken as
    // it is, e.g. one with a trailer an emulator added), in tracks of
    // `track_bytes`. Throws LoadError.
    enum class Access { read_write, read_only };
    DiskImage(const std::filesystem::path& path, uint64_t bytes, uint64_t track_bytes,
              Access access = Access::read_write);
    ~DiskImage();
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    // A read call; a walk downwards is then read ahead (ImageReadAhead).
    bool read(uint64_t offset, std::span<uint8_t> out);
    // Data that is all zeros over a hole is not written: the hole reads
    // as those zeros, and a sparse image stays sparse.
    bool write(uint64_t offset, std::span<const uint8_t> in);
    // The same for data the caller knows to be all zeros, or not.
    bool write(uint64_t offset, std::span<const uint8_t> in, bool zeros);

    // Forgets what it knows of the file's holes and what it read ahead,
    // which someone else may change while the program waits.
    void forget_extent();

    // The file's stamp now; nullopt when it cannot be looked at.
    std::optional<ImageStamp> stamp() const;

private:
    void look_at(uint64_t offset);
    bool put(uint64_t offset, const uint8_t* in, size_t n);

    int fd_ = -1;
    uint64_t last_read_ = 0;
    ImageReadAhead ahead_;
    // One stretch of the image known to be a hole, or data, as the last
    // look found it; [0, 0) when nothing is known.
    uint64_t extent_begin_ = 0, extent_end_ = 0;
    bool extent_is_hole_ = false;
};

// Whether the `n` bytes at `p` are all zero (none are: true).
bool all_zero(const uint8_t* p, size_t n);

// Makes a zero-filled image of `bytes` (sparse) unless the file exists.
// Throws LoadError when it cannot be made.
void create_image(const std::filesystem::path& path, uint64_t bytes);

// Track store layout (little-endian):
//   header, 128 bytes: magic "PCMTRACK", u32 version (2), u16 cylinders,
//     u8 heads, u8 sectors, u32 record size (128), then at 20 the name of
//     the emulator that last wrote the image, 16 bytes padded with zeros
//     (all zero: none), 4 zero bytes, u8 image record (ImageRecord) at 40,
//     7 zero bytes, u64 image bytes at 48, i64 image modification time in
//     ns at 56, zeros;
//   then one 128-byte record per track in image order (cylinder, head):
//     u8 kind (0 unformatted, 1 formatted, 2 marked bad as a whole,
//     3 format unknown: the IDs of an adopted image, sequential),
//     u8 ID count (0 unformatted, else the sectors per track),
//     63 (flag, sector number) pairs, unused pairs zero.
// A store of version 1 (the same without the image record) loads as one
// that knows nothing of its image, and becomes version 2 when pcmaint
// next writes the image.
// Records are 128-byte aligned, so each write of one stays within a page.
constexpr size_t track_store_header_bytes = 128;
constexpr size_t track_record_bytes = 128;

using TrackRecords = std::vector<TrackRecord>;

// Reads and checks a whole store against the machine's geometry; throws
// LoadError on a missing, short, long or damaged store. `note`, when
// given, gets what the store knows of its image.
TrackRecords read_track_store(const std::filesystem::path& path, const DiskGeometry& g, ImageNote* note = nullptr);

class TrackStore {
public:
    // Loads and checks the store, keeping it open for writing. Throws LoadError.
    TrackStore(const std::filesystem::path& path, const DiskGeometry& g);
    ~TrackStore();
    TrackStore(const TrackStore&) = delete;
    TrackStore& operator=(const TrackStore&) = delete;

    const TrackRecord& track(uint32_t index) const { return tracks_[index]; }
    // Writes the records of tracks first.. in place, in one write, leaving
    // out what the file already holds (nothing at all when every record is
    // unchanged); false (and the records unchanged) on failure.
    bool put(uint32_t first, std::span<const TrackRecord> records);
    bool put(uint32_t index, const TrackRecord& record) { return put(index, std::span(&record, 1)); }

    const ImageNote& image_note() const { return note_; }
    // Writes this note (and version 2) into the header in place, the rest
    // of it as it is; false on failure.
    bool set_image_note(const ImageNote& note);

private:
    int fd_ = -1;
    DiskGeometry geometry_;
    ImageNote note_;
    RecordTable tracks_;  // the records as the file holds them, byte for byte
    std::vector<TrackRecord> scratch_;
};

// The emulator named in the store's header as having written the image
// (empty: none); the store is read as it is, unchecked.
std::string emulator_writer(const std::filesystem::path& track_store);

// Names `emulator` in the store's header: its track formats may no longer
// be what the image holds. Throws LoadError when the store cannot be written.
void mark_emulator_writer(const std::filesystem::path& track_store, std::string_view emulator);

// Makes a store holding record(i) for every track, unless the file exists.
// Written beside the target and linked into place, so a store is either
// whole or absent. Its note is the stamp of `image` now (none when no
// image is named or it cannot be looked at). Throws LoadError when it cannot be made.
void create_track_store(const std::filesystem::path& path, const DiskGeometry& g,
                        const std::function<TrackRecord(uint32_t index)>& record,
                        const std::filesystem::path& image = {});

}  // namespace machine
