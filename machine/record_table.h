// The track records of a drive as a track store holds them: each different
// record kept once and a 16-bit number a track, as a drive is formatted
// mostly alike.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/disk_format.h"

namespace machine {

class RecordTable {
public:
    explicit RecordTable(uint32_t tracks);

    // The record of a track; valid until the next set.
    const TrackRecord& operator[](uint32_t index) const { return kinds_[which_[index]]; }
    // Gives track `index` these bytes.
    void set(uint32_t index, const TrackRecord& record);

    // Different records kept (for tests).
    size_t kinds() const { return kinds_.size(); }

private:
    uint16_t kind_of(const TrackRecord& record);
    uint16_t add(const TrackRecord& record);
    void rehash();
    void compact();

    std::vector<TrackRecord> kinds_;
    std::vector<uint16_t> which_;
    std::vector<uint16_t> slots_;  // open addressing over kinds_: kind + 1, 0 empty
    uint16_t last_ = 0;           // the kind last found: the next track most often has it too
};

}  // namespace machine
