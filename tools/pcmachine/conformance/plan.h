// How the probe program's runs go, as its catalogue fixes them: the key
// script of each part, the records read back off its screen pages, and
// the runs again past a probe that never came back.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "probe/catalogue.h"

namespace pcmachine::conformance {

// The keys of a part from entry `first` on, in key notation: each probe's
// keys, and at each page break a snapshot and the page key.
std::string part_keys(probe::Part part, int first = 0);

// One engine's answers: a probe's name, and what its record says after
// the name ("ah=00 cf=0").
using Answers = std::map<std::string, std::string>;

// A screen's 25 rows as the snapshots give them.
using Screen = std::array<std::string, 25>;

// The records on a page: rows 0-19 that hold text, up to the first blank
// of each as the probe's name.
void read_page(const Screen& rows, Answers& answers);

// The answer of a probe that ended the run, or did not come back: how the
// run ended ("break" for exit status 130, "restart", "keys-ran-out" for
// 124, else "exit-N"), and what the console's scratch row shows, blanks
// as '_'.
std::string ending_answer(int exit_status, bool restarted, const std::string& scratch_row);

// A date that the probe read (int1A.04.date) and that is the host's
// `today` stands as "cx=today dx=today": an engine whose clock is the
// host's, not the folder's, then answers the same on every day.
void name_today(Answers& answers, int year, unsigned month, unsigned day);

// What a run of the probe gave.
struct PartRun {
    std::vector<Screen> screens;  // the snapshots, the final screen last
    int exit_status = 0;
    bool restarted = false;
    std::string failure;          // the engine could not run it; "" when it did
};
using PartRunner = std::function<PartRun(const std::string& tail, const std::string& keys)>;

// Every part through `run`. A probe of the first part that never came
// back (its keys taken, and more waited for) gets the run's end as its
// answer, and the part runs again from the entry after it. `failure` is
// set when the engine could not run a part.
Answers run_catalogue(const PartRunner& run, std::string& failure);

}  // namespace pcmachine::conformance
