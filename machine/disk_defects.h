// Media defects of one drive, with the attempts counted for this run.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/config.h"

namespace machine {

class DiskDefects {
public:
    explicit DiskDefects(std::vector<DefectSpec> defects);

    // The status of the first defect that fails this attempt, or 0. Each
    // defect limited to N attempts counts the attempts it failed.
    // Reads: a whole-track defect or one on sector `sector` of the track.
    uint8_t read(uint16_t cylinder, uint8_t head, uint8_t sector) { return fire(DefectOp::read, cylinder, head, sector); }
    // Formats write the whole track, so a defect on any sector of it fails them.
    uint8_t format(uint16_t cylinder, uint8_t head) { return fire(DefectOp::format, cylinder, head, 0); }
    // Recalibration moves the heads of the drive: its defects name no track.
    uint8_t recalibrate() { return fire(DefectOp::recalibrate, 0, 0, 0); }

private:
    struct Entry {
        DefectSpec defect;
        uint32_t failed = 0;
    };
    uint8_t fire(DefectOp op, uint16_t cylinder, uint8_t head, uint8_t sector);
    std::vector<Entry> entries_;
};

}  // namespace machine
