#include "machine/disk_defects.h"

namespace machine {

DiskDefects::DiskDefects(std::vector<DefectSpec> defects) {
    for (const DefectSpec& d : defects)
        if (d.status != 0) entries_.push_back(Entry{d});  // status 0 would be a success, not a defect
}

uint8_t DiskDefects::fire(DefectOp op, uint16_t cylinder, uint8_t head, uint8_t sector) {
    for (Entry& e : entries_) {
        const DefectSpec& d = e.defect;
        if (d.op != op) continue;
        if (op != DefectOp::recalibrate) {
            if (d.cylinder != cylinder || d.head != head) continue;
            if (op == DefectOp::read && d.sector != 0 && d.sector != sector) continue;
        }
        if (d.times != 0) {
            if (e.failed >= d.times) continue;
            ++e.failed;
        }
        return d.status;
    }
    return 0;
}

}  // namespace machine
