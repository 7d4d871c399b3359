// The drive files a new machine gets (image and track store, made where
// missing) and their format state as pcmachine show reports it.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "machine/config.h"
#include "machine/disk_files.h"

namespace folder {

struct TrackRef {
    uint16_t cylinder;
    uint8_t head;
};

// Makes the drive's image (zero-filled, sparse) and track store where they
// do not exist yet; never overwrites. `interleave` nullopt: every track
// unformatted; interleave_unknown: every track of format unknown (an
// image made elsewhere). `marked_bad`: marked as the model's own controller marks
// them (IDs with flag 80h on model FCh, the whole track otherwise); on an
// unformatted drive they get the sequential order. Throws LoadError for an
// impossible geometry or a marked track off the drive (before anything is
// made), and for a file that cannot be made.
inline constexpr int interleave_unknown = 0;
void create_drive_files(const machine::DriveSpec& drive_spec, uint8_t model, std::optional<int> interleave,
                        const std::vector<TrackRef>& marked_bad);

struct DriveFormatState {
    uint32_t tracks = 0;
    uint32_t formatted = 0;       // tracks with IDs that a format wrote
    uint32_t format_unknown = 0;  // tracks of an adopted image, IDs not known
    uint32_t with_bad_marks = 0;  // a bad-flagged ID or marked bad whole
    // The interleave the ID order of every track with IDs follows; nullopt
    // when they differ, when none has IDs, or for an order no interleave gives.
    std::optional<int> interleave;
    // Tracks with IDs by the interleave their order follows, most first
    // (0: an order no interleave gives).
    std::vector<std::pair<int, uint32_t>> interleave_counts;
    // Whether another program wrote the image since pcmaint last did.
    machine::ImageChange image_change = machine::ImageChange::unknown;
};

// Throws LoadError when the files do not load.
DriveFormatState inspect_drive(const machine::DriveSpec& drive_spec);

}  // namespace folder
