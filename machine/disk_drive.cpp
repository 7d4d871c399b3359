#include "machine/disk_drive.h"

#include <cstring>

namespace machine {

DiskDrive::DiskDrive(const DriveSpec& drive_spec)
    : geometry_(checked_geometry(drive_spec, drive_spec.image)),
      store_(drive_spec.track_store, geometry_),
      image_(drive_spec.image, geometry_.image_bytes()),
      defects_(drive_spec.defects),
      track_fill_(geometry_.track_bytes()) {}

SectorsRead check_read(const TrackRecord& t, const DiskGeometry& g, uint16_t cylinder, uint8_t head, uint8_t first,
                       uint8_t count, DiskDefects& defects, uint8_t unformatted) {
    // The marks on the track are found before the damage under them.
    SectorsRead r;
    if (t.kind == TrackKind::marked_bad) r.status = disk_status::bad_track_flag;
    if (t.kind == TrackKind::unformatted) r.status = unformatted;
    while (r.status == disk_status::ok && r.good < count) {
        int n = first + r.good;
        const SectorId* id = n <= 0xFF ? t.find(uint8_t(n)) : nullptr;
        // An ID numbered outside 1..sectors has no data field in the flat
        // image: it reads as not found.
        if (!id || n < 1 || n > g.sectors)
            r.status = disk_status::sector_not_found;
        else if (id->flag & bad_sector_flag)
            r.status = disk_status::bad_sector_flag;
        else
            r.status = defects.read(cylinder, head, uint8_t(n));
        if (r.status == disk_status::ok) ++r.good;
    }
    return r;
}

uint8_t DiskDrive::read(uint16_t cylinder, uint8_t head, uint8_t first, uint8_t count, std::span<uint8_t> out,
                        uint8_t unformatted) {
    if (!has_track(cylinder, head)) return disk_status::seek_failed;
    const SectorsRead r =
        check_read(track(cylinder, head), geometry_, cylinder, head, first, count, defects_, unformatted);
    if (r.good > 0 &&
        !image_.read(geometry_.sector_offset(cylinder, head, first), out.first(size_t(r.good) * sector_bytes)))
        return disk_status::controller_failure;
    return r.status;
}

uint8_t DiskDrive::format(uint16_t cylinder, uint8_t head, const TrackRecord& ids, std::span<const uint8_t> fill) {
    if (!has_track(cylinder, head)) return disk_status::seek_failed;
    if (uint8_t status = defects_.format(cylinder, head)) return status;
    for (int s = 0; s < geometry_.sectors; ++s)
        std::memcpy(track_fill_.data() + size_t(s) * sector_bytes, fill.data(), sector_bytes);
    if (!image_.write(geometry_.sector_offset(cylinder, head, 1), track_fill_)) return disk_status::controller_failure;
    if (!store_.put(geometry_.track_index(cylinder, head), ids)) return disk_status::controller_failure;
    return disk_status::ok;
}

}  // namespace machine
