/*
 * Reads and formats one drive whose sector data lies in an image and whose track IDs lie in a
 * separate store. A read turns the track's record into bit maps of sector numbers, works out how
 * many sectors succeed before the first failure, and moves just those from the image. A format
 * asks the defects first, notes in the store that the image is being written, then writes the data
 * and last the IDs. That note stands until settle_image_note, which the destructor calls, replaces
 * it with the image's current stamp.
 */
#include "machine/disk_drive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace machine {

// Members initialise in the order the class declares them, so geometry_ must come before store_
// and image_, and both of those before change_at_open_, which compares the stored note with the
// image as found.
DiskDrive::DiskDrive(const DriveSpec& drive_spec)
    : geometry_(checked_geometry(drive_spec, drive_spec.image)),
      highest_reported_(reported_highest(drive_spec)),
      store_(drive_spec.track_store, geometry_),
      image_(drive_spec.image, geometry_.image_bytes(), geometry_.track_bytes()),
      defects_(drive_spec.defects),
      change_at_open_(image_change(store_.image_note(), image_.stamp())) {}

DiskDrive::~DiskDrive() { settle_image_note(); }

// Must run before the first image write: a run cut short then leaves the writing mark behind. The
// old stamp is kept beside it.
void DiskDrive::note_writing() {
    if (store_.image_note().record != ImageRecord::writing)
        store_.set_image_note({ImageRecord::writing, store_.image_note().stamp});
}

void DiskDrive::settle_image_note() {
    if (store_.image_note().record != ImageRecord::writing) return;
    // Without a stamp the note stays at writing.
    if (std::optional<ImageStamp> now = image_.stamp()) store_.set_image_note({ImageRecord::stamped, *now});
}

SectorMap sector_map(const TrackRecord& t, int sectors) {
    SectorMap m;
    for (int i = 0; i < t.count; ++i) {
        const SectorId id = t.ids[size_t(i)];
        // Number 0 wraps to a huge unsigned value, so one comparison rejects it along with numbers
        // above `sectors`.
        const bool has_data = unsigned(id.number - 1) < unsigned(sectors);
        const uint64_t bit = (uint64_t(has_data) << (id.number & 63)) & ~m.found;  // none for a later duplicate
        m.found |= bit;
        if (id.flag & bad_sector_flag) m.flagged |= bit;
    }
    return m;
}

SectorsRead check_read(const TrackRecord& t, const SectorMap& map, uint16_t cylinder, uint8_t head, uint8_t first,
                       uint8_t count, DiskDefects& defects, uint8_t unformatted) {
    // The marks on the track are found before the damage under them.
    SectorsRead r;
    if (t.kind == TrackKind::marked_bad) r.status = disk_status::bad_track_flag;
    if (t.kind == TrackKind::unformatted) r.status = unformatted;
    if (r.status != disk_status::ok) return r;
    // The first sector of the call that fails on its ID; numbers past 63
    // have none.
    const int last = first + count - 1;
    int failing = last + 1;
    if (first <= 63) {
        const uint64_t upto = last >= 63 ? ~uint64_t(0) : (uint64_t(1) << (last + 1)) - 1;
        // Bits first..last that are absent or flagged. With first 3 and count 4 the mask is 78h
        // (sectors 3 to 6); if 5 is flagged, failing is 5 and two sectors are good. A shift by 64
        // would be undefined, hence the separate case for last >= 63.
        const uint64_t fails = (~map.found | map.flagged) & upto & ~((uint64_t(1) << first) - 1);
        if (fails)
            failing = std::countr_zero(fails);
        else if (last > 63)
            failing = 64;
    } else {
        failing = first;
    }
    // The damage under the IDs, sector by sector up to that one.
    const DiskDefects::TrackDefects damage = defects.on_track(DefectOp::read, cylinder, head);
    // Stopping at the failing ID keeps defects with limited attempts from counting sectors the
    // read never reaches.
    for (int n = first; n < failing && !damage.empty(); ++n)
        if ((r.status = defects.read(damage, uint8_t(n))) != disk_status::ok) return {r.status, n - first};
    r.good = failing - first;
    if (failing <= last)
        r.status = failing <= 63 && (map.flagged >> failing & 1) ? disk_status::bad_sector_flag
                                                                 : disk_status::sector_not_found;
    return r;
}

SectorsRead check_read(const TrackRecord& t, const DiskGeometry& g, uint16_t cylinder, uint8_t head, uint8_t first,
                       uint8_t count, DiskDefects& defects, uint8_t unformatted) {
    return check_read(t, sector_map(t, g.sectors), cylinder, head, first, count, defects, unformatted);
}

uint8_t DiskDrive::read(uint16_t cylinder, uint8_t head, uint8_t first, uint8_t count, std::span<uint8_t> out,
                        uint8_t unformatted) {
    if (!has_track(cylinder, head)) return disk_status::seek_failed;
    // Tracks formatted alike have one map, and a long track is read in
    // parts: the map of the last record read serves as long as the record's
    // kind, count and IDs in use are the same, byte for byte.
    const TrackRecord& t = track(cylinder, head);
    if (std::memcmp(&t, &mapped_, offsetof(TrackRecord, ids) + size_t(t.count) * sizeof(SectorId)) != 0) {
        mapped_ = t;
        map_ = sector_map(t, geometry_.sectors);
    }
    const SectorsRead r = check_read(t, map_, cylinder, head, first, count, defects_, unformatted);
    // Sectors before the failing one still reach the caller's buffer, although the call returns an
    // error status.
    if (r.good > 0 &&
        !image_.read(geometry_.sector_offset(cylinder, head, first), out.first(size_t(r.good) * sector_bytes)))
        return disk_status::controller_failure;
    return r.status;
}

std::span<const uint8_t> DiskDrive::filled(std::span<const uint8_t> fill, int tracks) {
    const size_t bytes = size_t(tracks) * geometry_.track_bytes();
    const bool same = std::memcmp(fill.data(), fill_pattern_.data(), sector_bytes) == 0;
    // The buffer only grows, and is refilled whole when the pattern changes or more tracks are
    // needed. This also sets fill_is_zero_, so callers must call filled before they pass that flag
    // on.
    if (!same || fill_.size() < bytes) {
        std::copy_n(fill.begin(), sector_bytes, fill_pattern_.begin());
        fill_is_zero_ = std::all_of(fill_pattern_.begin(), fill_pattern_.end(), [](uint8_t b) { return b == 0; });
        fill_.resize(std::max(fill_.size(), bytes));
        for (size_t at = 0; at < fill_.size(); at += sector_bytes)
            std::memcpy(fill_.data() + at, fill_pattern_.data(), sector_bytes);
    }
    return std::span<const uint8_t>(fill_).first(bytes);
}

uint8_t DiskDrive::format(uint16_t cylinder, uint8_t head, const TrackRecord& ids, std::span<const uint8_t> fill) {
    if (!has_track(cylinder, head)) return disk_status::seek_failed;
    // A defect ends the call before the note, image or IDs are touched.
    if (uint8_t status = defects_.format(cylinder, head)) return status;
    note_writing();
    const std::span<const uint8_t> data = filled(fill, 1);
    if (!image_.write(geometry_.sector_offset(cylinder, head, 1), data, fill_is_zero_))
        return disk_status::controller_failure;
    if (!store_.put(geometry_.track_index(cylinder, head), ids)) return disk_status::controller_failure;
    return disk_status::ok;
}

uint8_t DiskDrive::format_cylinder(uint16_t cylinder, const TrackRecord& ids, std::span<const uint8_t> fill) {
    if (!has_track(cylinder, 0)) return disk_status::seek_failed;
    uint8_t status = disk_status::ok;
    int heads = 0;
    // Counts the heads before the first defect and keeps its status. With 4 heads and a defect on
    // head 2, tracks 0 and 1 are formatted in one write and head 2's status is returned.
    while (heads < geometry_.heads && (status = defects_.format(cylinder, uint8_t(heads))) == disk_status::ok)
        ++heads;
    if (heads == 0) return status;
    note_writing();
    const std::span<const uint8_t> data = filled(fill, heads);
    if (!image_.write(geometry_.sector_offset(cylinder, 0, 1), data, fill_is_zero_))
        return disk_status::controller_failure;
    // Room for 16 heads, which the geometry must not exceed.
    std::array<TrackRecord, 16> records;
    std::fill_n(records.begin(), heads, ids);
    if (!store_.put(geometry_.track_index(cylinder, 0), std::span(records).first(size_t(heads))))
        return disk_status::controller_failure;
    return status;
}

}  // namespace machine
