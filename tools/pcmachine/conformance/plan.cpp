/*
 * Drives the probe through a caller's runner and gathers one answer a name. run_catalogue hands
 * the runner a command tail and the script from part_keys, then reads the first part's snapshots
 * with read_page. A probe without a record is answered by ending_answer, and the next run starts
 * beyond it. The later parts are judged by their endings alone.
 */
#include "tools/pcmachine/conformance/plan.h"

#include <cstdio>
#include <cstring>

#include "host/exit_status.h"

namespace pcmachine::conformance {

std::string part_keys(probe::Part part, int first) {
    std::string keys;
    int rows = 0;
    auto page = [&] {
        keys += "<snap>";
        keys += probe::page_key;
        rows = 0;
    };
    for (int i = first; i < probe::catalogue_size; ++i) {
        const probe::Entry& e = probe::catalogue[i];
        if (e.part != part) continue;
        if (!e.name) {
            // A page that has just filled was closed already and rows is 0 again; a second
            // snapshot and page key here would put the script out of step with the probe.
            if (rows > 0) page();
            continue;
        }
        keys += e.keys;
        if (++rows == probe::page_rows) page();
    }
    return keys;
}

namespace {
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The first probe of the first part from entry `i` on that has no answer.
int first_unanswered(int i, const Answers& answers) {
    for (; i < probe::catalogue_size; ++i) {
        const probe::Entry& e = probe::catalogue[i];
        if (e.part == probe::Part::main && e.name && !answers.count(e.name)) return i;
    }
    return i;
}

}  // namespace

// "x ah=00 cf=0" stores "ah=00 cf=0" under "x". A name alone stores "", which still counts as
// answered, and a name read again replaces its earlier answer.
void read_page(const Screen& rows, Answers& answers) {
    for (int r = 0; r < probe::page_rows; ++r) {
        const std::string line = trimmed(rows[size_t(r)]);
        if (line.empty()) continue;
        const size_t blank = line.find(' ');
        const std::string name = line.substr(0, blank);
        answers[name] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
}

// A restart outranks the exit status. Status 3 with the row "A B" gives "end=exit-3 row=A_B":
// joined by '_', the row stays one field when the report splits answers at blanks.
std::string ending_answer(int exit_status, bool restarted, const std::string& scratch_row) {
    std::string shown = trimmed(scratch_row);
    for (char& c : shown)
        if (c == ' ') c = '_';
    const std::string end = restarted             ? "restart"
                            : exit_status == host::exit_break ? "break"
                            : exit_status == host::exit_keys_exhausted ? "keys-ran-out"
                                                 : "exit-" + std::to_string(exit_status);
    return "end=" + end + (shown.empty() ? "" : " row=" + shown);
}

// Decimal digits match a BCD register shown in hex: month 4 and day 9 make "dx=0409". Without that
// exact text the answer is left as it was.
void name_today(Answers& answers, int year, unsigned month, unsigned day) {
    const auto it = answers.find("int1A.04.date");
    if (it == answers.end()) return;
    char bcd[32];
    std::snprintf(bcd, sizeof bcd, "cx=%04d dx=%02u%02u", year, month, day);
    const size_t at = it->second.find(bcd);
    if (at != std::string::npos) it->second.replace(at, std::strlen(bcd), "cx=today dx=today");
}

Answers run_catalogue(const PartRunner& run, std::string& failure) {
    Answers answers;
    int first = 0;
    while (first < probe::catalogue_size) {
        const std::string tail = first == 0 ? "" : probe::from_tail + std::to_string(first);
        const PartRun r = run(tail, part_keys(probe::Part::main, first));
        if (!r.failure.empty()) {
            failure = r.failure;
            return answers;
        }
        for (const Screen& s : r.screens) read_page(s, answers);
        const int missing = first_unanswered(first, answers);
        if (missing == probe::catalogue_size) break;
        const Screen last = r.screens.empty() ? Screen{} : r.screens.back();
        // Storing an ending here is what moves the loop on: if entry 7 is missing it now has an
        // answer, and the next run starts at 8 or later.
        answers[probe::catalogue[missing].name] =
            ending_answer(r.exit_status, r.restarted, last[probe::scratch_row]);
        first = first_unanswered(missing + 1, answers);
    }
    for (int part = 1; part < probe::part_count; ++part) {
        const PartRun r = run(probe::part_tails[part], part_keys(probe::Part(part)));
        if (!r.failure.empty()) {
            failure = r.failure;
            return answers;
        }
        const Screen last = r.screens.empty() ? Screen{} : r.screens.back();
        // All named probes of such a part share its single run, and so its ending.
        for (const probe::Entry& e : probe::catalogue)
            if (int(e.part) == part && e.name)
                answers[e.name] = ending_answer(r.exit_status, r.restarted, last[probe::scratch_row]);
    }
    return answers;
}

}  // namespace pcmachine::conformance
