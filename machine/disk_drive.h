// One fixed drive: its geometry, image, track store and media defects.
// Operations give the controller status byte (0 for success).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/config.h"
#include "machine/disk_defects.h"
#include "machine/disk_files.h"
#include "machine/disk_format.h"

namespace machine {

namespace disk_status {
constexpr uint8_t ok = 0x00;
constexpr uint8_t bad_command = 0x01;
constexpr uint8_t sector_not_found = 0x04;
constexpr uint8_t drive_parameters_failed = 0x07;
constexpr uint8_t dma_boundary = 0x09;
constexpr uint8_t bad_sector_flag = 0x0A;
constexpr uint8_t bad_track_flag = 0x0B;
constexpr uint8_t controller_failure = 0x20;
constexpr uint8_t seek_failed = 0x40;
constexpr uint8_t time_out = 0x80;
}  // namespace disk_status

// How one read of sectors first..first+count-1 of track `t` goes, without
// the data: the status, and the sectors read before the one that failed.
// Counts the attempt against `defects`. For tools that ask what a read
// would give without opening the drive's files.
struct SectorsRead {
    uint8_t status = 0;
    int good = 0;
};
SectorsRead check_read(const TrackRecord& t, const DiskGeometry& g, uint16_t cylinder, uint8_t head, uint8_t first,
                       uint8_t count, DiskDefects& defects, uint8_t unformatted);

// The sector numbers of a track that have an ID, and those whose ID is
// flagged bad, as bits: the first ID in physical order that carries a
// number is the one found. Only numbers 1..sectors have a data field in the
// flat image; an ID numbered outside them reads as not found.
struct SectorMap {
    uint64_t found = 0;
    uint64_t flagged = 0;
};
SectorMap sector_map(const TrackRecord& t, int sectors);
// check_read with the track's map already made: sector_map(t, sectors).
SectorsRead check_read(const TrackRecord& t, const SectorMap& map, uint16_t cylinder, uint8_t head, uint8_t first,
                       uint8_t count, DiskDefects& defects, uint8_t unformatted);

class DiskDrive {
public:
    // Opens image and track store; throws LoadError.
    explicit DiskDrive(const DriveSpec& drive_spec);
    // Leaves the image's stamp in the track store if this run wrote it.
    ~DiskDrive();
    DiskDrive(const DiskDrive&) = delete;
    DiskDrive& operator=(const DiskDrive&) = delete;

    // Whether another program changed the image since pcmaint last wrote
    // it, as the drive found its files when it opened them.
    ImageChange image_change_at_open() const { return change_at_open_; }

    const DiskGeometry& geometry() const { return geometry_; }
    // The highest cylinder function 08h reports (cylinders - 2 unless the
    // folder says otherwise).
    uint16_t highest_reported() const { return highest_reported_; }
    bool has_track(uint16_t cylinder, uint8_t head) const {
        return cylinder < geometry_.cylinders && head < geometry_.heads;
    }
    const TrackRecord& track(uint16_t cylinder, uint8_t head) const {
        return store_.track(geometry_.track_index(cylinder, head));
    }

    // Reads sectors first..first+count-1 of one track into `out` (count x
    // 512 bytes). Stops at the first failing sector; the sectors before it
    // are in `out`. `unformatted` is the status an unformatted track gives.
    uint8_t read(uint16_t cylinder, uint8_t head, uint8_t first, uint8_t count, std::span<uint8_t> out,
                 uint8_t unformatted);

    // Writes the track's IDs and fills every data field of the track with
    // the 512 bytes of `fill`: data first, then the record, both at once.
    uint8_t format(uint16_t cylinder, uint8_t head, const TrackRecord& ids, std::span<const uint8_t> fill);
    // format() of every head of the cylinder in turn, up to the first
    // track that fails (whose status it gives), the tracks before it in
    // one write of data and one of records.
    uint8_t format_cylinder(uint16_t cylinder, const TrackRecord& ids, std::span<const uint8_t> fill);

    uint8_t recalibrate() { return defects_.recalibrate(); }
    // The program waits: what it knows of the files may change meanwhile,
    // and the stamp of what it wrote is left in the track store.
    void forget_file_state() {
        image_.forget_extent();
        settle_image_note();
    }

private:
    // Before the image is written: the store says a write is under way, so
    // a run killed before it settles leaves no stamp that looks foreign.
    void note_writing();
    void settle_image_note();

    // The data of `tracks` tracks of fill, built again only for another fill.
    std::span<const uint8_t> filled(std::span<const uint8_t> fill, int tracks);

    DiskGeometry geometry_;
    uint16_t highest_reported_;
    TrackStore store_;  // checked before the image: its fault says more
    DiskImage image_;
    DiskDefects defects_;
    TrackRecord mapped_;  // the record read last, and its map
    SectorMap map_;
    std::array<uint8_t, sector_bytes> fill_pattern_{};
    bool fill_is_zero_ = true;
    std::vector<uint8_t> fill_;  // fill_pattern_ over as many tracks as were asked for
    ImageChange change_at_open_ = ImageChange::unknown;
};

}  // namespace machine
