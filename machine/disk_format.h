// The low-level format of a fixed disk: geometry, sector IDs, the record a
// track keeps, and the interleave rule that the XT controller and the
// drive tools share.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace machine {

constexpr int sector_bytes = 512;
constexpr int max_sectors = 63;

struct DiskGeometry {
    uint16_t cylinders = 0;
    uint8_t heads = 0;
    uint8_t sectors = 0;

    uint32_t tracks() const { return uint32_t(cylinders) * heads; }
    uint32_t track_index(uint16_t cylinder, uint8_t head) const { return uint32_t(cylinder) * heads + head; }
    uint64_t track_bytes() const { return uint64_t(sectors) * sector_bytes; }
    uint64_t image_bytes() const { return tracks() * track_bytes(); }
    // Byte of sector ID n (1..sectors) of a track in the flat image.
    uint64_t sector_offset(uint16_t cylinder, uint8_t head, uint8_t n) const {
        return (uint64_t(track_index(cylinder, head)) * sectors + n - 1) * sector_bytes;
    }
    bool valid() const {
        return cylinders >= 1 && cylinders <= 1024 && heads >= 1 && heads <= 16 && sectors >= 1 &&
               sectors <= max_sectors;
    }
    bool operator==(const DiskGeometry&) const = default;
};

constexpr uint8_t bad_sector_flag = 0x80;

struct SectorId {
    uint8_t flag = 0;    // 00h good, 80h bad
    uint8_t number = 0;  // sector number, from 1
    bool operator==(const SectorId&) const = default;
};

// format_unknown: a track of an image made elsewhere, whose IDs nobody
// recorded; it holds the sequential IDs and reads as formatted.
enum class TrackKind : uint8_t { unformatted = 0, formatted = 1, marked_bad = 2, format_unknown = 3 };

// What one track holds, exactly as the track store keeps it (128 bytes).
// A formatted track has `sectors` IDs in physical order. A track marked
// bad as a whole (XT function 06h) keeps the IDs that format wrote too.
struct TrackRecord {
    TrackKind kind = TrackKind::unformatted;
    uint8_t count = 0;  // IDs in use
    std::array<SectorId, max_sectors> ids{};

    // The ID that carries sector number n, first in physical order.
    const SectorId* find(uint8_t n) const {
        for (int i = 0; i < count; ++i)
            if (ids[i].number == n) return &ids[i];
        return nullptr;
    }
    bool has_bad_mark() const;
    bool operator==(const TrackRecord&) const = default;
};
static_assert(sizeof(TrackRecord) == 128);

// The IDs of a track formatted at `interleave`: sector k+1 goes to the next
// free position after stepping the interleave from sector k's position, so
// every sector appears once whatever the interleave (0 and multiples of the
// sector count give the sequential order).
TrackRecord interleaved_track(int sectors, int interleave, uint8_t flag,
                              TrackKind kind = TrackKind::formatted);

// The smallest interleave 1..sectors-1 (1 for a one-sector track) whose
// order the IDs follow; nullopt when no interleave gives it.
std::optional<int> interleave_of(const TrackRecord& track);

}  // namespace machine
