#include "machine/disk_defects.h"

namespace machine {

DiskDefects::DiskDefects(std::vector<DefectSpec> defects) {
    for (const DefectSpec& d : defects) {
        if (d.status == 0) continue;  // status 0 would be a success, not a defect
        const auto index = uint32_t(entries_.size());
        entries_.push_back(Entry{d});
        if (d.op == DefectOp::recalibrate)
            recalibrate_.push_back(index);
        else
            by_track_[key(d.op, d.cylinder, d.head)].push_back(index);
    }
}

DiskDefects::TrackDefects DiskDefects::on_track(DefectOp op, uint16_t cylinder, uint8_t head) const {
    if (by_track_.empty()) return {};
    auto it = by_track_.find(key(op, cylinder, head));
    if (it == by_track_.end()) return {};
    return it->second;
}

uint8_t DiskDefects::fire(TrackDefects candidates, uint8_t sector) {
    for (uint32_t i : candidates) {
        Entry& e = entries_[i];
        const DefectSpec& d = e.defect;
        if (d.op == DefectOp::read && d.sector != 0 && d.sector != sector) continue;
        if (d.times != 0) {
            if (e.failed >= d.times) continue;
            ++e.failed;
        }
        return d.status;
    }
    return 0;
}

}  // namespace machine
