// pcmachine tracks: the state of every track of a drive, gathered from the
// track store and the folder's defects without opening anything for
// writing, and told as a list, as JSON or as a picture.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/config.h"
#include "machine/disk_format.h"

namespace pcmachine::tracks {

// What a track's cell shows. Where several hold, the first of
// marked_bad, read_defect, format_defect, unformatted, format_unknown,
// odd_interleave wins: a mark is what reads find first, and damage
// outlasts any format.
enum class State { good, marked_bad, read_defect, format_defect, unformatted, format_unknown, odd_interleave };
inline constexpr int state_count = 7;
const char* state_name(State s);  // "good", "marked bad", ...

// What the five reads of a Surface Analysis give on the track.
enum class Verdict { good, bad, unreadable, hard };
const char* verdict_name(Verdict v);  // "good", "bad", "unreadable", "hard read error"

struct SurfaceReads {
    Verdict verdict = Verdict::good;
    uint8_t status = 0;    // the status of the last read that failed
    int failed_reads = 0;  // before the verdict
};

// Interleave value for a track whose ID order no interleave gives.
inline constexpr int irregular = 0;

struct Track {
    uint16_t cylinder = 0;
    uint8_t head = 0;
    State state = State::good;
    std::vector<State> states;  // every state that holds, `state` first; empty for good
    machine::TrackKind kind = machine::TrackKind::formatted;
    std::vector<int> flagged;  // sector numbers whose ID carries the bad flag
    std::vector<int> missing;  // sector numbers 1..sectors no ID carries
    std::optional<int> interleave;  // nullopt unformatted or format unknown; `irregular`
    bool odd_interleave = false;
    std::vector<machine::DefectSpec> defects;  // read and format defects on it
    SurfaceReads reads;
};

struct Survey {
    char drive = 'C';
    machine::DiskGeometry geometry;
    bool at_controller = true;
    // Sectors each Surface Analysis read asks for: the drive's own.
    int read_sectors = 0;
    bool drive_c_absent = false;

    std::vector<State> cells;   // every track, in image order
    std::vector<Track> tracks;  // those not plain good, cylinder then head
    std::vector<machine::DefectSpec> drive_defects;  // recalibration

    uint32_t formatted = 0;          // tracks whose IDs are known
    std::optional<int> interleave;   // of most tracks with IDs
    std::vector<std::pair<int, uint32_t>> interleaves;  // tracks by interleave, most first

    // The Surface Analysis of a fresh diskprep run: the counts it shows,
    // or the track whose hard status ends it first.
    uint32_t bad = 0, unreadable = 0, good = 0;
    std::optional<std::pair<uint16_t, uint8_t>> hard_stop;
    uint8_t hard_status = 0;

    uint32_t count(State s) const;  // cells that show s
    // Tracks in which s holds, shown first or not; for good, the good cells.
    uint32_t holding(State s) const;
};

// Throws machine::LoadError when the drive's files do not load.
Survey survey_drive(const machine::MachineConfig& config, int drive);

// "1-17", "3, 5-7".
std::string sector_ranges(const std::vector<int>& sectors);

// The lines the list and the picture share.
std::string geometry_title(const Survey& s);      // "Drive C: 615 cylinders x 4 heads x 17 sectors, ..."
std::string surface_summary(const Survey& s);     // "BAD TRACK(S) 1, UNREADABLE TRACK(S) 1, GOOD TRACKS 2458"
std::string interleave_summary(const Survey& s);  // "3 (2460 of 2460 tracks with IDs)"
// What one track's line says, after "cylinder C head H: ".
std::string track_findings(const Survey& s, const Track& x);

std::string text_report(const Survey& s);
std::string json_report(const Survey& s);
std::string svg_picture(const Survey& s);

// The fill of each state's cells in the picture, "#rrggbb".
const char* state_colour(State s);

}  // namespace pcmachine::tracks
