/*
 * Decides which attempts on a drive fail and with what status. The constructor keeps the defects
 * in folder order and lists their positions by track for reads and formats, and in one plain list
 * for recalibration. fire walks such a list, and the first defect that applies gives the status.
 */
#include "machine/disk_defects.h"

#include <algorithm>

namespace machine {

DiskDefects::DiskDefects(std::vector<DefectSpec> defects) {
    for (const DefectSpec& d : defects) {
        if (d.status == 0) continue;  // status 0 would be a success, not a defect
        if (d.op == DefectOp::recalibrate) recalibrate_.push_back(uint32_t(entries_.size()));
        entries_.push_back(Entry{d});
    }
    index(read_, DefectOp::read);
    index(format_, DefectOp::format);
}

void DiskDefects::index(TrackIndex& x, DefectOp op) const {
    size_t cylinders = 0;
    for (const Entry& e : entries_) {
        if (e.defect.op != op) continue;
        x.heads = std::max(x.heads, size_t(e.defect.head) + 1);
        cylinders = std::max(cylinders, size_t(e.defect.cylinder) + 1);
    }
    if (x.heads == 0) return;
    auto track = [&x](const DefectSpec& d) { return size_t(d.cylinder) * x.heads + d.head; };
    // A counting sort that keeps folder order. With defects on tracks 0, 2, 0 of three, the counts
    // go one slot up, {0,2,0,1}, and sum to {0,2,2,3}: track 0 has entries 0 and 1, track 2 entry
    // 2.
    x.first.assign(cylinders * x.heads + 1, 0);
    for (const Entry& e : entries_)
        if (e.defect.op == op) ++x.first[track(e.defect) + 1];
    for (size_t t = 1; t < x.first.size(); ++t) x.first[t] += x.first[t - 1];
    x.entries.resize(x.first.back());
    std::vector<uint32_t> next(x.first.begin(), x.first.end() - 1);
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].defect.op == op) x.entries[next[track(entries_[i].defect)]++] = i;
}

uint8_t DiskDefects::fire(TrackDefects candidates, uint8_t sector) {
    for (uint32_t i : candidates) {
        Entry& e = entries_[i];
        const DefectSpec& d = e.defect;
        if (d.op == DefectOp::read && d.sector != 0 && d.sector != sector) continue;
        if (d.times != 0) {
            // A used-up defect is passed over, so a later one may still fail this attempt.
            if (e.failed >= d.times) continue;
            ++e.failed;
        }
        return d.status;
    }
    return 0;
}

}  // namespace machine
