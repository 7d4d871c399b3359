/*
 * Creates, loads and updates a drive's flat image and its track store through reads and writes at
 * given offsets. A store is checked against the configured geometry as it is read; TrackStore then
 * mirrors its records in memory, changing the file first and the mirror once the write has
 * succeeded. DiskImage remembers one stretch of hole or data so that zeros need not fill holes,
 * and drops its read-ahead before a write. The image note in the store's header ties the two files
 * together, letting a later open compare the image's size and modification time with those
 * recorded.
 */
#include "machine/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "machine/file_io.h"
#include "machine/state_file.h"

namespace machine {

namespace {

constexpr char store_magic[8] = {'P', 'C', 'M', 'T', 'R', 'A', 'C', 'K'};
constexpr uint32_t store_version = 2;
constexpr uint32_t first_store_version = 1;  // without the image note
// The image note; bytes 20-35 hold the emulator's name (mark_emulator_writer).
constexpr size_t note_record_at = 40, note_bytes_at = 48, note_modified_at = 56, note_end = 64;

// Reads errno when called, so call it before a close or unlink can overwrite the value.
std::string errno_text() { return std::strerror(errno); }

std::string geometry_text(const DiskGeometry& g) {
    return std::to_string(g.cylinders) + "x" + std::to_string(g.heads) + "x" + std::to_string(g.sectors);
}

// These helpers go byte by byte, so the file is little-endian on any host: 0x0264 is stored as 64
// 02.
void put_u16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put_u32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put_u64(uint8_t* p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i)); }
// Starts from the highest byte, so p[0] ends up as the lowest eight bits.
uint64_t get_u64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}


// Joins seconds and nanoseconds into one count: 5 s and 20 ns become 5000000020. The product is
// computed in 64 bits.
std::optional<ImageStamp> stamp_of(const struct stat& st) {
    return ImageStamp{uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Builds the whole header from zeros, so the emulator's name comes out blank. That suits a new
// store; a caller updating an existing one must write just the parts it means to change, as
// set_image_note does.
void encode_header(uint8_t* h, const DiskGeometry& g, const ImageNote& note) {
    std::memset(h, 0, track_store_header_bytes);
    std::memcpy(h, store_magic, sizeof store_magic);
    put_u32(h + 8, store_version);
    put_u16(h + 12, g.cylinders);
    h[14] = g.heads;
    h[15] = g.sectors;
    put_u32(h + 16, track_record_bytes);
    h[note_record_at] = uint8_t(note.record);
    put_u64(h + note_bytes_at, note.stamp.bytes);
    put_u64(h + note_modified_at, uint64_t(note.stamp.modified_ns));
}

// Clearing first leaves the pairs past the count zero, which valid_record insists on when the
// store is next read. With 63 pairs the last one fills bytes 126 and 127, the end of the record.
void encode_record(uint8_t* out, const TrackRecord& r) {
    std::memset(out, 0, track_record_bytes);
    out[0] = uint8_t(r.kind);
    out[1] = r.count;
    for (int i = 0; i < r.count; ++i) {
        out[2 + 2 * i] = r.ids[i].flag;
        out[3 + 2 * i] = r.ids[i].number;
    }
}

// The in-memory record is the file's record byte for byte, so a store is
// read straight into its records and written straight from them.
static_assert(offsetof(TrackRecord, kind) == 0 && offsetof(TrackRecord, count) == 1 &&
              offsetof(TrackRecord, ids) == 2 && sizeof(SectorId) == 2 && sizeof(TrackRecord) == track_record_bytes);

// False for a record no controller writes.
bool valid_record(const TrackRecord& r, const DiskGeometry& g) {
    // Taken as a raw byte because the record came straight from the file and may hold a value
    // outside the enumeration; it becomes a TrackKind after the range check.
    const uint8_t kind = reinterpret_cast<const uint8_t*>(&r)[0];
    if (kind > uint8_t(TrackKind::format_unknown)) return false;
    // The count must match exactly, and is checked before it is used to index and size the unused
    // tail below.
    if (r.count != (TrackKind(kind) == TrackKind::unformatted ? 0 : g.sectors)) return false;
    // The pairs past the count are zero.
    const uint8_t* unused = reinterpret_cast<const uint8_t*>(&r.ids[r.count]);
    // With 17 sectors per track, 46 pairs are unused, so 92 bytes must be zero.
    const size_t unused_bytes = size_t(max_sectors - r.count) * sizeof(SectorId);
    return all_zero(unused, unused_bytes);
}

// Reads and checks a whole store against the machine's geometry, giving
// each record in turn to `each(index, record)`: a piece at a time, so the
// records pass through one small buffer.
template <class Each>
void read_store_fd(int fd, const std::filesystem::path& path, const DiskGeometry& g, ImageNote* note, Each each) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw LoadError{LoadError::cannot_access, path, "cannot be read: " + errno_text()};
    // For 615 cylinders of 4 heads this is 128 + 2460 * 128 = 315008 bytes. It is compared further
    // down, after the geometry, so a store made for another geometry is reported as that and not
    // as a wrong size.
    uint64_t want = track_store_header_bytes + uint64_t(g.tracks()) * track_record_bytes;
    if (uint64_t(st.st_size) < track_store_header_bytes)
        throw LoadError{LoadError::damaged, path, "too short for a track store"};

    uint8_t h[track_store_header_bytes];
    if (!read_all_at(fd, 0, h, sizeof h))
        throw LoadError{LoadError::cannot_access, path, "cannot be read: " + errno_text()};
    // Magic and version come before the other fields, which mean nothing until the layout is
    // known.
    if (std::memcmp(h, store_magic, sizeof store_magic) != 0)
        throw LoadError{LoadError::damaged, path, "not a track store"};
    const uint32_t version = get_u32(h + 8);
    if (version != store_version && version != first_store_version)
        throw LoadError{LoadError::damaged, path, "track store version " + std::to_string(version) + " not known"};
    // A version 1 store, or a record value outside the enumeration, leaves the note at none
    // instead of failing the load: the track records do not depend on it.
    if (note) {
        *note = {};
        const uint8_t record = h[note_record_at];
        if (version == store_version && record <= uint8_t(ImageRecord::writing))
            *note = {ImageRecord(record), {get_u64(h + note_bytes_at), int64_t(get_u64(h + note_modified_at))}};
    }
    if (get_u32(h + 16) != track_record_bytes)
        throw LoadError{LoadError::damaged, path, "track store record size wrong"};
    DiskGeometry stored{get_u16(h + 12), h[14], h[15]};
    if (stored != g)
        throw LoadError{
            LoadError::damaged, path,
            "track store geometry " + geometry_text(stored) + " differs from machine.toml (" + geometry_text(g) + ")"};
    if (uint64_t(st.st_size) != want)
        throw LoadError{
            LoadError::damaged, path,
            "track store is " + std::to_string(st.st_size) + " bytes, " + std::to_string(want) + " expected"};

    constexpr uint32_t piece = 256;  // 32 KB of records
    std::vector<TrackRecord> buffer(std::min(piece, g.tracks()));
    // The last piece may be short: 2460 tracks take nine pieces of 256 and one of 156.
    for (uint32_t first = 0; first < g.tracks(); first += piece) {
        const uint32_t n = std::min(piece, g.tracks() - first);
        if (!read_all_at(fd, track_store_header_bytes + uint64_t(first) * track_record_bytes,
                         reinterpret_cast<uint8_t*>(buffer.data()), size_t(n) * track_record_bytes))
            throw LoadError{LoadError::cannot_access, path, "cannot be read: " + errno_text()};
        for (uint32_t k = 0; k < n; ++k) {
            // Records lie in cylinder, head order, so with 4 heads index 10 is cylinder 2, head 2.
            const uint32_t i = first + k;
            if (!valid_record(buffer[k], g))
                throw LoadError{LoadError::damaged, path,
                                "damaged track record for cylinder " + std::to_string(i / g.heads) + " head " +
                                    std::to_string(i % g.heads)};
            // Earlier records have already been handed over when a later one proves damaged, so a
            // caller must discard what it gathered if this function throws.
            each(i, buffer[k]);
        }
    }
}

// Makes `path` from a file filled by `fill`, never replacing an existing file.
void create_beside(const std::filesystem::path& path, const std::function<bool(int fd)>& fill) {
    // The target name appears through link, which fails if the name exists, where a rename would
    // replace the file. A half-filled file is therefore never seen under the target name.
    const std::filesystem::path temp = temporary_name(path);
    int fd = create_temporary(temp);
    if (fd < 0) throw LoadError{LoadError::cannot_access, path, "cannot be created: " + errno_text()};
    bool ok = fill(fd);
    // Kept now, since close and unlink below may change errno.
    std::string fault = ok ? "" : errno_text();
    ::close(fd);
    // EEXIST counts as success: someone else made the file meanwhile and theirs stays. The
    // temporary name is removed either way; after a successful link the file lives on under its
    // target name.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        ok = false;
        fault = errno_text();
    }
    ::unlink(temp.c_str());
    if (!ok) throw LoadError{LoadError::cannot_access, path, "cannot be created: " + fault};
}

}  // namespace

// Compares the block with itself shifted by one byte: if the first byte is zero and each byte
// equals the next, they are all zero. The n == 0 test keeps n - 1 from wrapping and p[0] from
// being read.
bool all_zero(const uint8_t* p, size_t n) { return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0); }

std::optional<ImageStamp> image_stamp(const std::filesystem::path& image) {
    struct stat st {};
    if (::stat(image.c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st);
}

// A note left at writing gives unknown, not changed, so an interrupted run is not taken for
// another program's work. Otherwise both size and time must match exactly.
ImageChange image_change(const ImageNote& note, const std::optional<ImageStamp>& now) {
    if (note.record != ImageRecord::stamped || !now) return ImageChange::unknown;
    return *now == note.stamp ? ImageChange::unchanged : ImageChange::changed;
}

DiskGeometry checked_geometry(const DriveSpec& drive_spec, const std::filesystem::path& file) {
    DiskGeometry g{drive_spec.cylinders, drive_spec.heads, drive_spec.sectors};
    if (!g.valid()) throw LoadError{LoadError::bad_config, file, "impossible geometry " + geometry_text(g)};
    return g;
}

// The read-ahead is given fd_, which must stay declared before ahead_ in the class so that it is
// open by then.
DiskImage::DiskImage(const std::filesystem::path& path, uint64_t bytes, uint64_t track_bytes, Access access)
    : fd_(open_state_file(path, access == Access::read_only ? O_RDONLY : O_RDWR)), ahead_(fd_, bytes, track_bytes) {
    struct stat st {};
    // The destructor does not run when a constructor throws, so the descriptor is closed here by
    // hand.
    if (::fstat(fd_, &st) != 0 || uint64_t(st.st_size) < bytes) {
        std::string size = std::to_string(st.st_size);
        ::close(fd_);
        throw LoadError{LoadError::damaged, path,
                        "image is " + size + " bytes, " + std::to_string(bytes) + " expected"};
    }
}

DiskImage::~DiskImage() { ::close(fd_); }

bool DiskImage::read(uint64_t offset, std::span<uint8_t> out) {
    // Read calls, not a mapping: an image cut shorter by another program
    // gives a failed read, where a mapping would end the program.
    const bool down = offset < last_read_;
    // Updated before the read is tried, so a failed read also sets the direction of the next. It
    // starts at 0, so the first read never counts as downwards.
    last_read_ = offset;
    // Whatever the read-ahead does not deliver falls through to a plain read, whose result is the
    // one the caller gets.
    if (ahead_.take(offset, out.data(), out.size())) return true;
    if (down && ahead_.walk_down(offset, out.data(), out.size())) return true;
    return read_all_at(fd_, offset, out.data(), out.size());
}

// The stretch of hole or data that `offset` lies in, as the file system
// reports it, kept: a walk over the image asks once a stretch, not once a
// track.
void DiskImage::look_at(uint64_t offset) {
    extent_begin_ = offset;
    // Stands for "to the end of the file" until a nearer boundary is found below.
    extent_end_ = UINT64_MAX;
    off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
    if (data < 0) {
        // No data up to the end; a file system that cannot tell is all data.
        extent_is_hole_ = errno == ENXIO;
        return;
    }
    // SEEK_DATA returns the offset itself inside data, or the start of the next data: asked at
    // 4096 with data next at 65536, the hole kept is [4096, 65536).
    extent_is_hole_ = uint64_t(data) > offset;
    if (extent_is_hole_) {
        extent_end_ = uint64_t(data);
        return;
    }
    off_t hole = ::lseek(fd_, off_t(offset), SEEK_HOLE);
    // If the end of the data cannot be found, the rest counts as data; zeros are then written
    // where they might have been skipped, which costs space but not correctness.
    if (hole > data) extent_end_ = uint64_t(hole);
}

void DiskImage::forget_extent() {
    // An empty stretch contains no offset, so the next write of zeros has to look again.
    extent_begin_ = extent_end_ = 0;
    ahead_.drop();
}

std::optional<ImageStamp> DiskImage::stamp() const {
    struct stat st {};
    // Asks the open descriptor, so the stamp is that of the file being written even if its path
    // now names another.
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return stamp_of(st);
}

bool DiskImage::write(uint64_t offset, std::span<const uint8_t> in) {
    return write(offset, in, all_zero(in.data(), in.size()));
}

// A wrong `zeros` loses data: the parts of `in` that fall over a hole are skipped without being
// looked at.
bool DiskImage::write(uint64_t offset, std::span<const uint8_t> in, bool zeros) {
    if (in.empty()) return true;
    // Dropped even if the write then fails, as part of the old bytes may already be replaced.
    ahead_.drop();
    const uint64_t end = offset + in.size();
    if (!zeros) {
        // Data written into the known hole ends what is known of it.
        if (extent_is_hole_ && offset < extent_end_ && end > extent_begin_) extent_begin_ = extent_end_ = 0;
        return put(offset, in.data(), in.size());
    }
    // Zeros go only where the image holds data.
    for (uint64_t at = offset; at < end;) {
        // Zeros for 0 to 8191 with a hole from 4096 on: the first round writes 0 to 4095, the
        // second looks again at 4096 and skips the rest. look_at sets an end beyond `at`, so each
        // round advances.
        if (at < extent_begin_ || at >= extent_end_) look_at(at);
        const uint64_t stop = std::min(end, extent_end_);
        // On failure, the stretches before this one have already been written.
        if (!extent_is_hole_ && !put(at, in.data() + (at - offset), size_t(stop - at))) return false;
        at = stop;
    }
    return true;
}

bool DiskImage::put(uint64_t offset, const uint8_t* in, size_t n) { return write_all_at(fd_, offset, in, n); }

void create_image(const std::filesystem::path& path, uint64_t bytes) {
    // symlink_status does not follow links, so even a link to a missing target counts as an
    // existing file and is left alone.
    if (std::filesystem::exists(std::filesystem::symlink_status(path))) return;
    // Growing an empty file with ftruncate writes no data; the new length reads as zeros.
    create_beside(path, [&](int fd) { return ::ftruncate(fd, off_t(bytes)) == 0; });
}

TrackRecords read_track_store(const std::filesystem::path& path, const DiskGeometry& g, ImageNote* note) {
    int fd = open_state_file(path, O_RDONLY);
    try {
        TrackRecords tracks;
        tracks.reserve(g.tracks());
        read_store_fd(fd, path, g, note, [&](uint32_t, const TrackRecord& r) { tracks.push_back(r); });
        ::close(fd);
        return tracks;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

TrackStore::TrackStore(const std::filesystem::path& path, const DiskGeometry& g) : geometry_(g), tracks_(g.tracks()) {
    fd_ = open_state_file(path, O_RDWR);
    // A throw here skips the destructor, so the descriptor is closed before the error goes on.
    try {
        read_store_fd(fd_, path, g, &note_, [&](uint32_t i, const TrackRecord& r) { tracks_.set(i, r); });
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TrackStore::~TrackStore() { ::close(fd_); }

namespace {
// The stretch [from, to) of `n` records left once the records the file
// already holds are taken off both ends.
template <class Same>
std::pair<size_t, size_t> changed_stretch(size_t n, Same same) {
    // Trims the ends alone: if records 1 and 3 of five differ, the result is [1, 4), and the
    // unchanged record 2 is written again to keep it one write. No difference gives from == to.
    size_t from = 0, to = n;
    while (from < to && same(from)) ++from;
    while (to > from && same(to - 1)) --to;
    return {from, to};
}
}  // namespace

bool TrackStore::put(uint32_t first, std::span<const TrackRecord> records) {
    // The records in memory are the file's bytes, so a record that equals
    // the file's as it stands needs no encoding: a track formatted as it
    // was costs one compare.
    auto same = [&](size_t i, const TrackRecord& r) {
        return std::memcmp(&r, &tracks_[uint32_t(first + i)], track_record_bytes) == 0;
    };
    // This first pass compares the caller's memory as it stands, so leftovers past a record's
    // count may look like changes; the second pass, on the encoded records, removes them.
    const auto [from, to] = changed_stretch(records.size(), [&](size_t i) { return same(i, records[i]); });
    if (from == to) return true;
    // A member, so its storage is reused from call to call.
    std::vector<TrackRecord>& bytes = scratch_;
    bytes.resize(to - from);
    for (size_t i = from; i < to; ++i) encode_record(reinterpret_cast<uint8_t*>(&bytes[i - from]), records[i]);
    // Only the records from the first to the last changed one as encoded
    // (what a caller left past the count is not part of a record).
    const auto [lo, hi] = changed_stretch(bytes.size(), [&](size_t i) { return same(from + i, bytes[i]); });
    if (lo == hi) return true;
    const size_t n = (hi - lo) * track_record_bytes;
    // With first 10, from 1 and lo 0, the write starts at 128 + 11 * 128 = 1536.
    if (!write_all_at(fd_, track_store_header_bytes + uint64_t(first + from + lo) * track_record_bytes,
                      reinterpret_cast<const uint8_t*>(&bytes[lo]), n))
        return false;
    // The mirror takes the encoded bytes, not the caller's records, or later compares would no
    // longer be against what the file holds.
    for (size_t i = lo; i < hi; ++i) tracks_.set(uint32_t(first + from + i), bytes[i]);
    return true;
}

bool TrackStore::set_image_note(const ImageNote& note) {
    uint8_t h[track_store_header_bytes];
    encode_header(h, geometry_, note);
    // Two separate writes, bytes 8 to 11 and 40 to 63, step around the emulator's name at 20 to
    // 35, which is blank in `h`.
    if (!write_all_at(fd_, 8, h + 8, 4) ||
        !write_all_at(fd_, note_record_at, h + note_record_at, note_end - note_record_at))
        return false;
    note_ = note;
    return true;
}

void create_track_store(const std::filesystem::path& path, const DiskGeometry& g,
                        const std::function<TrackRecord(uint32_t index)>& record, const std::filesystem::path& image) {
    if (std::filesystem::exists(std::filesystem::symlink_status(path))) return;
    ImageNote note;
    // The stamp is taken now, so the image has to exist already for the new store to know it.
    if (!image.empty())
        if (std::optional<ImageStamp> stamp = image_stamp(image)) note = {ImageRecord::stamped, *stamp};
    create_beside(path, [&](int fd) {
        // The store is built whole in memory, with record(i) called in index order, and then
        // written in one go.
        std::vector<uint8_t> bytes(track_store_header_bytes + size_t(g.tracks()) * track_record_bytes);
        encode_header(bytes.data(), g, note);
        for (uint32_t i = 0; i < g.tracks(); ++i)
            encode_record(bytes.data() + track_store_header_bytes + size_t(i) * track_record_bytes, record(i));
        return write_all_at(fd, 0, bytes.data(), bytes.size());
    });
}

// The name ends at byte 36, short of the image note at 40, so updating one leaves the other
// untouched.
constexpr size_t emulator_name_at = 20;
constexpr size_t emulator_name_bytes = 16;

std::string emulator_writer(const std::filesystem::path& track_store) {
    const int fd = ::open(track_store.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    uint8_t name[emulator_name_bytes] = {};
    const bool ok = read_all_at(fd, emulator_name_at, name, sizeof name);
    ::close(fd);
    // A store that cannot be opened or read gives the same empty answer as one that names no
    // emulator.
    if (!ok) return {};
    std::string text;
    for (uint8_t ch : name) {
        // A name of the full 16 bytes has no terminating zero; the end of the array then ends it.
        if (ch == 0) break;
        text += char(ch);
    }
    return text;
}

void mark_emulator_writer(const std::filesystem::path& track_store, std::string_view emulator) {
    uint8_t name[emulator_name_bytes] = {};
    // Longer names are cut to 16 bytes; for shorter ones the zeros after the name also wipe out
    // the rest of an earlier, longer name.
    std::memcpy(name, emulator.data(), std::min(emulator.size(), sizeof name));
    const int fd = ::open(track_store.c_str(), O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && write_all_at(fd, emulator_name_at, name, sizeof name);
    if (fd >= 0) ::close(fd);
    if (!ok) throw LoadError{LoadError::cannot_access, track_store, "cannot be written: " + errno_text()};
}

}  // namespace machine
