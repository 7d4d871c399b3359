// Media defects of one drive, with the attempts counted for this run.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "machine/config.h"

namespace machine {

class DiskDefects {
public:
    explicit DiskDefects(std::vector<DefectSpec> defects);

    // The defects that can fail a read or format of one track, in their
    // order in the machine folder; found once for all sectors of a call.
    using TrackDefects = std::span<const uint32_t>;
    TrackDefects on_track(DefectOp op, uint16_t cylinder, uint8_t head) const {
        const TrackIndex& x = op == DefectOp::format ? format_ : read_;
        const size_t t = size_t(cylinder) * x.heads + head;
        if (head >= x.heads || t + 1 >= x.first.size()) return {};
        return TrackDefects(x.entries.data() + x.first[t], x.first[t + 1] - x.first[t]);
    }

    // The status of the first defect that fails this attempt, or 0. Each
    // defect limited to N attempts counts the attempts it failed.
    // Reads: a whole-track defect or one on sector `sector` of the track.
    uint8_t read(TrackDefects on_track, uint8_t sector) { return on_track.empty() ? 0 : fire(on_track, sector); }
    uint8_t read(uint16_t cylinder, uint8_t head, uint8_t sector) {
        return read(on_track(DefectOp::read, cylinder, head), sector);
    }
    // Formats write the whole track, so a defect on any sector of it fails them.
    uint8_t format(uint16_t cylinder, uint8_t head) { return fire(on_track(DefectOp::format, cylinder, head), 0); }
    // Recalibration moves the heads of the drive: its defects name no track.
    uint8_t recalibrate() { return fire(recalibrate_, 0); }

private:
    struct Entry {
        DefectSpec defect;
        uint32_t failed = 0;
    };
    // The entries of one operation by track (cylinder * heads + head, heads
    // one more than the highest head with a defect), each track's in folder
    // order: entries[first[t]] up to entries[first[t + 1]]. A table and not
    // a hash, as a scan looks up every track, and a hash's scattered nodes
    // have left the cache by the next track's lookup.
    struct TrackIndex {
        size_t heads = 0;
        std::vector<uint32_t> first;
        std::vector<uint32_t> entries;
    };
    void index(TrackIndex& x, DefectOp op) const;
    uint8_t fire(TrackDefects candidates, uint8_t sector);

    std::vector<Entry> entries_;
    TrackIndex read_, format_;
    std::vector<uint32_t> recalibrate_;
};

}  // namespace machine
