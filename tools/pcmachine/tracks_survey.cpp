// The survey of one drive: each track's marks, IDs, interleave and
// defects, and what a Surface Analysis would make of it.
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "machine/disk_defects.h"
#include "machine/disk_drive.h"
#include "machine/disk_files.h"
#include "platform/disk_rules.h"
#include "tools/pcmachine/tracks.h"

namespace pcmachine::tracks {

namespace {

namespace st = machine::disk_status;

// diskprep's Surface Analysis, as far as the counts depend on it.
using platform::disk::attempts_per_track;
using platform::disk::is_scan_hard_status;
using platform::disk::read_call_sectors;

// One attempt: whole tracks in calls of read_call_sectors until one fails.
uint8_t read_track(const machine::TrackRecord& t, const machine::DiskGeometry& g, uint16_t cylinder, uint8_t head,
                   int sectors, machine::DiskDefects& defects, uint8_t unformatted) {
    // Sector numbers start at 1 and the last call is cut to what is left. If a call took 8
    // sectors, a track of 17 would be read as 1-8, 9-16 and 17.
    for (int first = 1; first <= sectors; first += read_call_sectors) {
        const int n = std::min(read_call_sectors, sectors - first + 1);
        auto r = machine::check_read(t, g, cylinder, head, uint8_t(first), uint8_t(n), defects, unformatted);
        if (r.status != st::ok) return r.status;
    }
    return st::ok;
}

// The first attempt that succeeds ends the scan with verdict good, but failed_reads and status
// keep what went before. A hard status ends it at once. The defects object carries its attempt
// counts from call to call, so scanning a track twice or in another order can change the results.
SurfaceReads scan_track(const machine::TrackRecord& t, const machine::DiskGeometry& g, uint16_t cylinder,
                        uint8_t head, int sectors, machine::DiskDefects& defects, bool at) {
    SurfaceReads r;
    // The status that tells a flagged track, and the one an unformatted track gives, depend on the
    // controller.
    const uint8_t flag_status = at ? st::bad_sector_flag : st::bad_track_flag;
    const uint8_t unformatted = at ? st::sector_not_found : st::seek_failed;
    for (int attempt = 0; attempt < attempts_per_track; ++attempt) {
        const uint8_t s = read_track(t, g, cylinder, head, sectors, defects, unformatted);
        if (s == st::ok) return r;
        r.status = s;
        ++r.failed_reads;
        if (is_scan_hard_status(s)) {
            r.verdict = Verdict::hard;
            return r;
        }
    }
    // Only the last attempt's status decides between bad and unreadable; earlier failures with
    // another status do not count.
    r.verdict = r.status == flag_status ? Verdict::bad : Verdict::unreadable;
    return r;
}

// The image must be there and whole, as for a program run; looked at
// without opening it, so a read-only folder serves.
void check_image(const machine::DriveSpec& d, const machine::DiskGeometry& g) {
    struct stat sb {};
    if (::stat(d.image.c_str(), &sb) != 0) throw machine::LoadError{machine::LoadError::missing, d.image, "missing"};
    // A file longer than the geometry needs is accepted; a shorter one, or anything but a regular
    // file, is refused.
    if (!S_ISREG(sb.st_mode) || uint64_t(sb.st_size) < g.image_bytes())
        throw machine::LoadError{
            machine::LoadError::damaged, d.image,
            "image is " + std::to_string(sb.st_size) + " bytes, " + std::to_string(g.image_bytes()) + " expected"};
}

// Fills in what the track record alone can tell. The defects, the reads and the states are added
// later by survey_drive.
Track describe(const machine::TrackRecord& t, uint16_t cylinder, uint8_t head, int sectors) {
    Track x;
    x.cylinder = cylinder;
    x.head = head;
    x.kind = t.kind;
    // An adopted image's tracks hold IDs that stand in for ones nobody
    // recorded: they say nothing of marks or interleave.
    if (t.kind == machine::TrackKind::unformatted || t.kind == machine::TrackKind::format_unknown) return x;
    // Each number lands in at most one of the two lists, and in ascending order, which
    // sector_ranges needs to form its ranges.
    for (int n = 1; n <= sectors; ++n) {
        const machine::SectorId* id = t.find(uint8_t(n));
        if (!id)
            x.missing.push_back(n);
        else if (id->flag & machine::bad_sector_flag)
            x.flagged.push_back(n);
    }
    // From here on the interleave has a value, be it only the irregular marker. The early return
    // above leaves it empty, and that keeps such tracks out of the census and the count of
    // formatted tracks.
    x.interleave = machine::interleave_of(t).value_or(irregular);
    return x;
}

// The states that hold, in the order that picks the cell's.
std::vector<State> states_of(const Track& x) {
    auto has = [&](machine::DefectOp op) {
        return std::any_of(x.defects.begin(), x.defects.end(), [&](const auto& d) { return d.op == op; });
    };
    // The order of the pushes is the order of precedence, since the caller takes the front entry
    // as the cell's state. The defects and odd_interleave must be filled in before.
    std::vector<State> states;
    if (x.kind == machine::TrackKind::marked_bad || !x.flagged.empty()) states.push_back(State::marked_bad);
    if (has(machine::DefectOp::read)) states.push_back(State::read_defect);
    if (has(machine::DefectOp::format)) states.push_back(State::format_defect);
    if (x.kind == machine::TrackKind::unformatted) states.push_back(State::unformatted);
    if (x.kind == machine::TrackKind::format_unknown) states.push_back(State::format_unknown);
    if (x.odd_interleave) states.push_back(State::odd_interleave);
    return states;
}

// Irregular sorts after every number.
int interleave_order(int v) { return v == irregular ? 1 << 30 : v; }

// Decides which tracks the survey leaves out of its list. Missing sectors and reads that failed
// before a success have no State of their own, so a track can show good in its cell and still be
// listed.
bool plain_good(const Track& x) {
    return x.state == State::good && x.missing.empty() && x.reads.verdict == Verdict::good &&
           x.reads.failed_reads == 0;
}

}  // namespace

// The drive must be present in the config. The work goes in passes that build on each other:
// describe the tracks and count interleaves, attach the defects, scan, then settle the states.
Survey survey_drive(const machine::MachineConfig& config, int drive) {
    const machine::DriveSpec& d = *config.disks[drive];
    const machine::DiskGeometry g = machine::checked_geometry(d, d.track_store);
    const machine::TrackRecords records = machine::read_track_store(d.track_store, g);
    check_image(d, g);

    Survey s;
    s.drive = drive == 0 ? 'C' : 'D';
    s.geometry = g;
    s.at_controller = config.model == 0xFC;
    s.drive_c_absent = !config.disks[0];
    s.read_sectors = g.sectors;

    // Holds every track at its image index, the same index as in records, so the last pass meets
    // them in image order.
    std::vector<Track> all(g.tracks());
    std::map<int, uint32_t> census;
    for (uint16_t c = 0; c < g.cylinders; ++c)
        for (uint8_t h = 0; h < g.heads; ++h) {
            Track& x = all[g.track_index(c, h)];
            x = describe(records[g.track_index(c, h)], c, h, g.sectors);
            // Irregular tracks are counted too, under key 0.
            if (x.interleave) ++census[*x.interleave];
        }
    // Most tracks first; ties go to the smaller interleave, irregular last.
    s.interleaves.assign(census.begin(), census.end());
    // With 10 tracks each at 4, 3 and irregular, the order is 3, 4, irregular.
    std::sort(s.interleaves.begin(), s.interleaves.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : interleave_order(a.first) < interleave_order(b.first);
    });
    // Stays empty when no track has known IDs.
    if (!s.interleaves.empty()) s.interleave = s.interleaves.front().first;

    for (const machine::DefectSpec& x : d.defects) {
        if (x.status == 0) continue;  // the machine takes it for a success
        if (x.op == machine::DefectOp::recalibrate)
            s.drive_defects.push_back(x);
        else
            all[g.track_index(x.cylinder, x.head)].defects.push_back(x);
    }

    // The walk of the scan: top cylinder down, top head down, with the
    // defects' attempts counted over the run as the machine counts them.
    machine::DiskDefects defects(d.defects);
    // The counters are signed so that they can pass below 0 and end the loops; an unsigned one
    // would wrap and go on.
    for (int c = g.cylinders - 1; c >= 0; --c)
        for (int h = g.heads - 1; h >= 0; --h) {
            Track& x = all[g.track_index(uint16_t(c), uint8_t(h))];
            x.reads = scan_track(records[g.track_index(uint16_t(c), uint8_t(h))], g, uint16_t(c), uint8_t(h),
                                 s.read_sectors, defects, s.at_controller);
            // The counts stop at the first hard error, but the walk goes on so that the tracks
            // after it still get their own reads.
            if (s.hard_stop) continue;
            switch (x.reads.verdict) {
            case Verdict::good: ++s.good; break;
            case Verdict::bad: ++s.bad; break;
            case Verdict::unreadable: ++s.unreadable; break;
            case Verdict::hard:
                s.hard_stop = {x.cylinder, x.head};
                s.hard_status = x.reads.status;
                break;
            }
        }

    s.cells.reserve(all.size());
    // Runs last because odd_interleave needs the finished census, and the states need the defects
    // and odd_interleave.
    for (Track& x : all) {
        if (x.interleave) {
            ++s.formatted;
            // The drive's interleave is set whenever this track has one, so two values are
            // compared, and an irregular track is odd wherever a regular interleave leads.
            x.odd_interleave = x.interleave != s.interleave;
        }
        x.states = states_of(x);
        x.state = x.states.empty() ? State::good : x.states.front();
        s.cells.push_back(x.state);
        // The move empties the track's lists, so it must remain the last use of x.
        if (!plain_good(x)) s.tracks.push_back(std::move(x));
    }
    return s;
}

uint32_t Survey::count(State st) const { return uint32_t(std::count(cells.begin(), cells.end(), st)); }

uint32_t Survey::holding(State st) const {
    // Good is not entered in a track's states, so a search for it would find nothing. For the
    // other states the list is enough, as a track with any state fails plain_good and is therefore
    // in it.
    if (st == State::good) return count(st);
    return uint32_t(std::count_if(tracks.begin(), tracks.end(), [&](const Track& x) {
        return std::find(x.states.begin(), x.states.end(), st) != x.states.end();
    }));
}

// These texts are also the state values and the keys of the counts in the JSON report, so a change
// here reaches the scripts that read it.
const char* state_name(State s) {
    switch (s) {
    case State::good: return "good";
    case State::marked_bad: return "marked bad";
    case State::read_defect: return "read defect";
    case State::format_defect: return "format defect";
    case State::unformatted: return "unformatted";
    case State::format_unknown: return "format unknown";
    case State::odd_interleave: return "odd interleave";
    }
    return "";
}

const char* verdict_name(Verdict v) {
    switch (v) {
    case Verdict::good: return "good";
    case Verdict::bad: return "bad";
    case Verdict::unreadable: return "unreadable";
    case Verdict::hard: return "hard read error";
    }
    return "";
}

// Expects ascending numbers. For 3, 5, 6, 7 the first pass writes "3" and the second runs j on to
// the 7 and writes "5-7". An empty list gives an empty string.
std::string sector_ranges(const std::vector<int>& sectors) {
    std::string out;
    for (size_t i = 0; i < sectors.size();) {
        size_t j = i;
        while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(sectors[i]);
        if (j > i) out += "-" + std::to_string(sectors[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace pcmachine::tracks
