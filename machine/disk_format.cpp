/*
 * Lays out the sector IDs of a track and works out an interleave from such a layout. The second
 * task rebuilds the layout for interleaves in rising order until the sector numbers match, so both
 * follow one rule. A separate check finds bad marks.
 */
#include "machine/disk_format.h"

namespace machine {

bool TrackRecord::has_bad_mark() const {
    if (kind == TrackKind::marked_bad) return true;
    if (kind != TrackKind::formatted) return false;
    for (int i = 0; i < count; ++i)
        if (ids[i].flag & bad_sector_flag) return true;
    return false;
}

TrackRecord interleaved_track(int sectors, int interleave, uint8_t flag, TrackKind kind) {
    TrackRecord t;
    t.kind = kind;
    t.count = uint8_t(sectors);
    std::array<bool, max_sectors> used{};
    int p = 0;
    // With 4 sectors and interleave 2, positions 0 and 2 fill first, the step back to 0 moves on
    // to 1, then 3: the IDs read 1, 3, 2, 4.
    for (int s = 1; s <= sectors; ++s) {
        while (used[p]) p = (p + 1) % sectors;
        used[p] = true;
        t.ids[p] = SectorId{flag, uint8_t(s)};
        p = (p + interleave) % sectors;
    }
    return t;
}

std::optional<int> interleave_of(const TrackRecord& track) {
    int n = track.count;
    if (n == 0) return std::nullopt;
    int last = n > 1 ? n - 1 : 1;
    for (int v = 1; v <= last; ++v) {
        TrackRecord want = interleaved_track(n, v, 0);
        bool same = true;
        for (int i = 0; i < n && same; ++i) same = want.ids[i].number == track.ids[i].number;
        if (same) return v;
    }
    return std::nullopt;
}

}  // namespace machine
