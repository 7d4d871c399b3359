/*
 * Creates the pair of files behind a fixed disk, the sector image and the track store, and later
 * reads them back to summarise how the drive is formatted. Both ways start from the same checked
 * geometry, which sizes the image and numbers the tracks. Creation writes the image first and then
 * passes its path to the store; inspection compares the image's stamp with the note read from the
 * store.
 */
#include "folder/drive_files.h"

#include <algorithm>
#include <map>
#include <string>

#include "machine/disk_files.h"
#include "machine/disk_format.h"

namespace folder {

using namespace machine;

void create_drive_files(const DriveSpec& drive_spec, uint8_t model, std::optional<int> interleave,
                        const std::vector<TrackRef>& marked_bad) {
    // Geometry and marks are checked before the first file is made, so a track off the drive
    // throws without leaving an image behind.
    const DiskGeometry g = checked_geometry(drive_spec, drive_spec.track_store);
    std::vector<bool> bad(g.tracks());
    for (const TrackRef& t : marked_bad) {
        if (t.cylinder >= g.cylinders || t.head >= g.heads)
            throw LoadError{
                LoadError::bad_config, drive_spec.track_store,
                "track " + std::to_string(t.cylinder) + "/" + std::to_string(t.head) + " is not on the drive"};
        bad[g.track_index(t.cylinder, t.head)] = true;
    }
    create_image(drive_spec.image, g.image_bytes());

    // Marks go on as the model's own controller puts them: the AT formats
    // the track with every ID flagged bad, the XT marks it bad as a whole.
    // On an unformatted drive a marked track gets the sequential order.
    const int v = interleave.value_or(1);
    // Without an interleave the tracks get the default record. With interleave_unknown they get
    // sequential IDs but the kind format_unknown, which inspect_drive counts apart from formatted
    // tracks.
    const TrackRecord good = !interleave                       ? TrackRecord{}
                             : *interleave == interleave_unknown ? interleaved_track(g.sectors, 1, 0, TrackKind::format_unknown)
                                                                 : interleaved_track(g.sectors, v, 0);
    const TrackRecord marked = model == 0xFC
                                   ? interleaved_track(g.sectors, v, bad_sector_flag)
                                   : interleaved_track(g.sectors, v, bad_sector_flag, TrackKind::marked_bad);
    create_track_store(drive_spec.track_store, g, [&](uint32_t i) { return bad[i] ? marked : good; },
                       drive_spec.image);
}

DriveFormatState inspect_drive(const DriveSpec& drive_spec) {
    const DiskGeometry g = checked_geometry(drive_spec, drive_spec.track_store);
    ImageNote note;
    const machine::TrackRecords tracks = read_track_store(drive_spec.track_store, g, &note);
    DiskImage image(drive_spec.image, g.image_bytes(), g.track_bytes(), DiskImage::Access::read_only);  // the image must load too
    DriveFormatState s;
    s.tracks = g.tracks();
    s.image_change = image_change(note, image.stamp());
    bool mixed = false;
    std::map<int, uint32_t> counts;
    for (const TrackRecord& t : tracks) {
        // Unformatted and unknown tracks are left out before the interleave is looked at, so they
        // cannot make a drive look mixed.
        if (t.kind == TrackKind::unformatted) continue;
        if (t.kind == TrackKind::format_unknown) {
            ++s.format_unknown;
            continue;
        }
        ++s.formatted;
        if (t.has_bad_mark()) ++s.with_bad_marks;
        std::optional<int> v = interleave_of(t);
        // Key 0 collects formatted tracks for which interleave_of finds no number.
        ++counts[v.value_or(0)];
        if (!v || (s.interleave && *s.interleave != *v)) mixed = true;
        if (!s.interleave) s.interleave = v;
    }
    // Clearing waits until the loop is over, because inside it the next track would fill the value
    // again. Tracks of 3, 3 and 2 end with no single interleave and counts of two for 3 and one
    // for 2.
    if (mixed) s.interleave.reset();
    s.interleave_counts.assign(counts.begin(), counts.end());
    // The most frequent interleave comes first; the stable sort leaves ties in the map's ascending
    // order.
    std::stable_sort(s.interleave_counts.begin(), s.interleave_counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return s;
}

}  // namespace folder
