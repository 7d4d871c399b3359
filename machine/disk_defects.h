// Media defects of one drive, with the attempts counted for this run.
#pragma once
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "machine/config.h"

namespace machine {

class DiskDefects {
public:
    explicit DiskDefects(std::vector<DefectSpec> defects);

    // The defects that can fail a read or format of one track, in their
    // order in the machine folder; found once for all sectors of a call.
    using TrackDefects = std::span<const uint32_t>;
    TrackDefects on_track(DefectOp op, uint16_t cylinder, uint8_t head) const;

    // The status of the first defect that fails this attempt, or 0. Each
    // defect limited to N attempts counts the attempts it failed.
    // Reads: a whole-track defect or one on sector `sector` of the track.
    uint8_t read(TrackDefects on_track, uint8_t sector) { return fire(on_track, sector); }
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
    static uint64_t key(DefectOp op, uint16_t cylinder, uint8_t head) {
        return uint64_t(op) << 24 | uint64_t(cylinder) << 8 | head;
    }
    uint8_t fire(TrackDefects candidates, uint8_t sector);

    std::vector<Entry> entries_;
    // Entries by operation and track, each list in folder order.
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_track_;
    std::vector<uint32_t> recalibrate_;
};

}  // namespace machine
