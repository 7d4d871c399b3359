// The survey as text lines for people and as one JSON object for scripts.
#include <sstream>

#include "folder/folder.h"
#include "tools/pcmachine/pcmachine.h"
#include "tools/pcmachine/tracks.h"

namespace pcmachine::tracks {

namespace {

// Turns a finished Survey into text lines or a JSON object without changing it. Both reports walk
// the listed tracks in the order the Survey holds them; the text report also merges neighbours
// with equal findings, which works because that order is image order. The phrases for defects,
// reads and interleaves are built by small helpers, and the text report closes with the same
// summary functions that the header offers to the picture. The JSON report writes the raw values
// instead, with the names of states, kinds and verdicts.
std::string attempts_text(const machine::DefectSpec& d) {
    if (d.times == 0) return "always";
    return "the first " + std::to_string(d.times) + (d.times == 1 ? " attempt" : " attempts") + " of each run";
}

// A recalibration names no place on the drive.
std::string defect_text(const machine::DefectSpec& d) {
    // Stays empty for a recalibration. For the other operations sector 0 stands for the whole
    // track.
    std::string where;
    if (d.op != machine::DefectOp::recalibrate)
        where = d.sector ? "sector " + std::to_string(d.sector) + ", " : "whole track, ";
    return std::string(folder::defect_op_name(d.op)) + " defect: " + where + "status " + hex2(d.status) + ", " +
           attempts_text(d);
}

// The value 0 is the marker for an order that no interleave gives, so it must not be printed as a
// number.
std::string interleave_name(int v) { return v == irregular ? "irregular" : std::to_string(v); }

// A track that failed twice and then read gives "good after 2 failed reads"; the status of those
// failures is left out. The default case serves both bad and unreadable.
std::string reads_text(const SurfaceReads& r) {
    switch (r.verdict) {
    case Verdict::good:
        return r.failed_reads ? "good after " + std::to_string(r.failed_reads) + " failed reads" : "good";
    case Verdict::hard: return "HARD READ ERROR (status " + hex2(r.status) + ")";
    default: return std::string(verdict_name(r.verdict)) + " (status " + hex2(r.status) + ")";
    }
}

}  // namespace

// The findings come in a fixed order and end with the Surface Analysis result, so the line is not
// empty even for a track with nothing else to tell. text_report compares these strings to merge
// tracks; a cylinder or head number in here would stop all merging.
std::string track_findings(const Survey& s, const Track& x) {
    std::vector<std::string> parts;
    if (x.kind == machine::TrackKind::marked_bad) parts.push_back("marked bad: whole track");
    if (!x.flagged.empty())
        parts.push_back("marked bad: " + std::string(x.flagged.size() == 1 ? "sector " : "sectors ") +
                        sector_ranges(x.flagged) + " flagged");
    for (const machine::DefectSpec& d : x.defects) parts.push_back(defect_text(d));
    if (x.kind == machine::TrackKind::unformatted) parts.push_back("unformatted");
    if (x.kind == machine::TrackKind::format_unknown) parts.push_back("format unknown");
    if (!x.missing.empty())
        parts.push_back(std::string(x.missing.size() == 1 ? "sector " : "sectors ") + sector_ranges(x.missing) +
                        " missing");
    // Both optionals hold a value here: survey_drive sets odd_interleave only on a track with an
    // interleave, and one such track is enough to give the survey its own.
    if (x.odd_interleave)
        parts.push_back("interleave " + interleave_name(*x.interleave) + " (most tracks " +
                        interleave_name(*s.interleave) + ")");
    std::string line;
    for (const std::string& p : parts) line += p + "; ";
    return line + "Surface Analysis: " + reads_text(x.reads);
}

namespace {

// Only 1 takes the singular, so 0 gives "0 tracks".
std::string plural(uint32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// JSON: the texts are the tool's own, none needs escaping.
std::string json_ints(const std::vector<int>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

// A reader of the JSON meets three types under this key: null when the IDs are not known, the
// string "irregular", or a number.
std::string json_interleave(std::optional<int> v) {
    if (!v) return "null";
    return *v == irregular ? "\"irregular\"" : std::to_string(*v);
}

// Sector 0 for a whole track and times 0 for a defect that always strikes go out as plain zeros,
// and the status in decimal, unlike the hex of the text report.
std::string json_defect(const machine::DefectSpec& d) {
    return std::string("{\"op\":\"") + folder::defect_op_name(d.op) + "\",\"sector\":" + std::to_string(d.sector) +
           ",\"status\":" + std::to_string(d.status) + ",\"times\":" + std::to_string(d.times) + "}";
}

std::string json_defects(const std::vector<machine::DefectSpec>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + json_defect(v[i]);
    return out + "]";
}

// With no default case a compiler can warn when a new kind lacks a name; the empty string at the
// end is reached only by a value outside the enumerators.
const char* kind_name(machine::TrackKind k) {
    switch (k) {
    case machine::TrackKind::unformatted: return "unformatted";
    case machine::TrackKind::formatted: return "formatted";
    case machine::TrackKind::marked_bad: return "marked bad";
    case machine::TrackKind::format_unknown: return "format unknown";
    }
    return "";
}

}  // namespace

std::string geometry_title(const Survey& s) {
    const machine::DiskGeometry& g = s.geometry;
    return std::string("Drive ") + s.drive + ": " + std::to_string(g.cylinders) + " cylinders x " +
           std::to_string(g.heads) + " heads x " + std::to_string(g.sectors) + " sectors, " +
           plural(g.tracks(), "track", "tracks") + ", " + (s.at_controller ? "AT" : "XT") + " controller";
}

std::string surface_summary(const Survey& s) {
    // After a hard stop the counters cover just the tracks scanned before it, so they are not
    // shown.
    if (s.hard_stop)
        return "SURFACE ANALYSIS HARD READ ERROR at cylinder " + std::to_string(s.hard_stop->first) + " head " +
               std::to_string(s.hard_stop->second) + " (status " + hex2(s.hard_status) + "), no counts shown";
    return "BAD TRACK(S) " + std::to_string(s.bad) + ", UNREADABLE TRACK(S) " + std::to_string(s.unreadable) +
           ", GOOD TRACKS " + std::to_string(s.good);
}

std::string interleave_summary(const Survey& s) {
    if (!s.interleave) return "none (no track whose IDs are known)";
    // survey_drive sets the interleave from the front entry of this list, so once the test above
    // has passed the list is not empty.
    std::string text = interleave_name(*s.interleave) + " (" + std::to_string(s.interleaves.front().second) +
                       " of " + plural(s.formatted, "track", "tracks") + " with IDs";
    // The remaining interleaves follow in census order. With 2400 tracks at 3 and 60 at 4 the text
    // is "3 (2400 of 2460 tracks with IDs; also 4: 60 tracks)".
    for (size_t i = 1; i < s.interleaves.size(); ++i)
        text += (i == 1 ? "; also " : ", ") + interleave_name(s.interleaves[i].first) + ": " +
                plural(s.interleaves[i].second, "track", "tracks");
    return text + ")";
}

namespace {

// An empty string means there is no note, and text_report then leaves the line out.
std::string read_note(const Survey& s) {
    if (s.drive_c_absent) return "diskprep analyses no drive while drive C is absent";
    return "";
}

// The places of a run of tracks from (c0, h0) to (c1, h1) in image order:
// whole cylinders together, the part cylinders at its ends on their own.
std::vector<std::string> run_places(int heads, int c0, int h0, int c1, int h1) {
    auto part = [](int c, int first, int last) {
        const std::string cyl = "cylinder " + std::to_string(c);
        if (first == last) return cyl + " head " + std::to_string(first);
        return cyl + " heads " + std::to_string(first) + "-" + std::to_string(last);
    };
    // Heads count from 0, so a cylinder is whole when its run goes from head 0 to this one.
    const int last_head = heads - 1;
    if (c0 == c1 && h0 == h1) return {part(c0, h0, h1)};
    // A run inside one cylinder is settled here, so the code below can rely on c0 being less than
    // c1.
    if (c0 == c1) return {h0 == 0 && h1 == last_head ? "cylinder " + std::to_string(c0) + ", all heads"
                                                      : part(c0, h0, h1)};
    std::vector<std::string> places;
    // The part cylinder is named with the old c0, and the increment moves the start to the first
    // cylinder that may be whole. With 4 heads, a run from cylinder 2 head 1 to cylinder 5 head 1
    // gives "cylinder 2 heads 1-3", then "cylinders 3-4, all heads", then "cylinder 5 heads 0-1".
    if (h0 > 0) places.push_back(part(c0++, h0, last_head));
    // Falls below c0 when no whole cylinder lies between the ends, as from cylinder 2 head 3 to
    // cylinder 3 head 0 with 4 heads: c0 is then 3 and this is 2, so neither of the next two lines
    // adds a place.
    const int whole_end = h1 == last_head ? c1 : c1 - 1;
    if (whole_end == c0) places.push_back("cylinder " + std::to_string(c0) + ", all heads");
    if (whole_end > c0)
        places.push_back("cylinders " + std::to_string(c0) + "-" + std::to_string(whole_end) + ", all heads");
    if (h1 < last_head) places.push_back(part(c1, 0, h1));
    return places;
}

// Counts heads within cylinders, so the last head of one cylinder and head 0 of the next are
// neighbours: with 4 heads, cylinder 2 head 3 is 11 and cylinder 3 head 0 is 12.
uint32_t track_index(const Survey& s, const Track& x) { return uint32_t(x.cylinder) * s.geometry.heads + x.head; }

}  // namespace

std::string text_report(const Survey& s) {
    std::ostringstream o;
    o << geometry_title(s) << "\n";
    // Tracks next to each other with the same findings make one line.
    for (size_t i = 0; i < s.tracks.size();) {
        const std::string findings = track_findings(s, s.tracks[i]);
        size_t j = i;
        // The list leaves out plain good tracks, so entries side by side in it may lie apart on
        // the drive. The index test ends the run at such a gap, even when the findings are equal.
        while (j + 1 < s.tracks.size() && track_index(s, s.tracks[j + 1]) == track_index(s, s.tracks[j]) + 1 &&
               track_findings(s, s.tracks[j + 1]) == findings)
            ++j;
        const Track &first = s.tracks[i], &last = s.tracks[j];
        // One run can take up to three lines, each with the same findings.
        for (const std::string& place :
             run_places(s.geometry.heads, first.cylinder, first.head, last.cylinder, last.head))
            o << place << ": " << findings << "\n";
        i = j + 1;
    }
    for (const machine::DefectSpec& d : s.drive_defects) o << "drive: " << defect_text(d) << "\n";
    if (std::string note = read_note(s); !note.empty()) o << "note: " << note << "\n";
    o << "Surface Analysis: " << surface_summary(s) << "\n";
    o << "Interleave of most tracks: " << interleave_summary(s) << "\n";
    return o.str();
}

std::string json_report(const Survey& s) {
    std::ostringstream o;
    const machine::DiskGeometry& g = s.geometry;
    o << "{\"drive\":\"" << s.drive << "\",\"cylinders\":" << g.cylinders << ",\"heads\":" << int(g.heads)
      << ",\"sectors\":" << int(g.sectors) << ",\"controller\":\"" << (s.at_controller ? "AT" : "XT") << "\",\n";
    o << "\"tracks\":[";
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const Track& x = s.tracks[i];
        // The head and the status are uint8_t, which a stream would write as characters; the int
        // casts make them numbers.
        o << (i ? ",\n" : "\n") << "{\"cylinder\":" << x.cylinder << ",\"head\":" << int(x.head) << ",\"state\":\""
          << state_name(x.state) << "\",\"kind\":\"" << kind_name(x.kind)
          << "\",\"flagged_sectors\":" << json_ints(x.flagged) << ",\"missing_sectors\":" << json_ints(x.missing)
          << ",\"interleave\":" << json_interleave(x.interleave)
          << ",\"odd_interleave\":" << (x.odd_interleave ? "true" : "false")
          << ",\"defects\":" << json_defects(x.defects)
          << ",\"surface_analysis\":{\"result\":\"" << verdict_name(x.reads.verdict)
          << "\",\"status\":" << int(x.reads.status) << ",\"failed_reads\":" << x.reads.failed_reads << "}}";
    }
    o << "],\n\"drive_defects\":" << json_defects(s.drive_defects) << ",\n";
    o << "\"summary\":{\"tracks\":" << g.tracks() << ",\"with_ids\":" << s.formatted << ",\"states\":{";
    // Goes through the enumerators by number, so state_count must grow with State. count looks at
    // the shown state alone, so a track with several states is counted once and the figures add up
    // to the number of cells.
    for (int i = 0; i < state_count; ++i)
        o << (i ? "," : "") << "\"" << state_name(State(i)) << "\":" << s.count(State(i));
    o << "},\"surface_analysis\":{";
    // The outcome tells a script which keys follow: the place and status of the hard error, or the
    // three counts.
    if (s.hard_stop)
        o << "\"outcome\":\"hard read error\",\"cylinder\":" << s.hard_stop->first
          << ",\"head\":" << int(s.hard_stop->second) << ",\"status\":" << int(s.hard_status);
    else
        o << "\"outcome\":\"completed\",\"bad\":" << s.bad << ",\"unreadable\":" << s.unreadable
          << ",\"good\":" << s.good;
    o << ",\"sectors_per_read\":" << s.read_sectors << "},\"interleave\":" << json_interleave(s.interleave)
      << ",\"interleaves\":[";
    for (size_t i = 0; i < s.interleaves.size(); ++i)
        o << (i ? "," : "") << "{\"interleave\":" << json_interleave(s.interleaves[i].first)
          << ",\"tracks\":" << s.interleaves[i].second << "}";
    o << "]}}\n";
    return o.str();
}

}  // namespace pcmachine::tracks
