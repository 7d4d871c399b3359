/*
 * Keeps one number a track into a list of distinct records. Setting a track compares its record
 * with the last one found, then looks it up by hash, and appends it only when new. The slots
 * mirror the list, so renumbering it means rebuilding them before the next lookup.
 */
#include "machine/record_table.h"

#include <cstring>

namespace machine {

namespace {

uint64_t hash_of(const TrackRecord& r) {
    uint64_t words[sizeof r / 8];
    std::memcpy(words, &r, sizeof r);
    uint64_t h = 0;
    for (uint64_t w : words) {
        h = (h ^ w) * 0x9E3779B97F4A7C15u;
        // Folds high bits down, since multiplying carries changes only upwards and the slot index
        // uses the low bits.
        h ^= h >> 29;
    }
    return h;
}

bool same(const TrackRecord& a, const TrackRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

RecordTable::RecordTable(uint32_t tracks) : kinds_(1), which_(tracks, 0) { rehash(); }

void RecordTable::set(uint32_t index, const TrackRecord& record) { which_[index] = kind_of(record); }

uint16_t RecordTable::kind_of(const TrackRecord& record) {
    if (same(kinds_[last_], record)) return last_;
    const size_t mask = slots_.size() - 1;
    // Linear probing ends because at least half the slots stay empty.
    for (size_t at = hash_of(record) & mask;; at = (at + 1) & mask) {
        if (slots_[at] == 0) break;
        if (same(kinds_[slots_[at] - 1], record)) return last_ = uint16_t(slots_[at] - 1);
    }
    return last_ = add(record);
}

uint16_t RecordTable::add(const TrackRecord& record) {
    // Records no track holds any more are let go before the 16-bit numbers
    // run out.
    if (kinds_.size() >= 2 * which_.size() + 64) compact();
    kinds_.push_back(record);
    // The ninth record outgrows 16 slots (18 > 16), and rehash goes to 64, the first doubling not
    // below 36.
    if (kinds_.size() * 2 > slots_.size()) {
        rehash();
    } else {
        const size_t mask = slots_.size() - 1;
        size_t at = hash_of(record) & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = uint16_t(kinds_.size());
    }
    return uint16_t(kinds_.size() - 1);
}

void RecordTable::rehash() {
    size_t n = 16;
    while (n < kinds_.size() * 4) n *= 2;
    slots_.assign(n, 0);
    for (size_t k = 0; k < kinds_.size(); ++k) {
        size_t at = hash_of(kinds_[k]) & (n - 1);
        while (slots_[at] != 0) at = (at + 1) & (n - 1);
        slots_[at] = uint16_t(k + 1);
    }
}

void RecordTable::compact() {
    std::vector<uint16_t> renumbered(kinds_.size(), UINT16_MAX);
    std::vector<TrackRecord> kept;
    // Numbers follow first use: tracks holding 5, 2, 5 become 0, 1, 0.
    for (uint16_t& k : which_) {
        if (renumbered[k] == UINT16_MAX) {
            renumbered[k] = uint16_t(kept.size());
            kept.push_back(kinds_[k]);
        }
        k = renumbered[k];
    }
    kinds_ = std::move(kept);
    // The old number may now lie past the end of the list.
    last_ = 0;
    rehash();
}

}  // namespace machine
