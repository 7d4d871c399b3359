// How a run of the probe program goes, as its catalogue fixes it: the key
// script of each part, and the records read back off its screen pages.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "probe/catalogue.h"

namespace pcmachine::conformance {

// The keys of a part in key notation: each probe's keys, and at each page
// break a snapshot and the page key.
std::string part_keys(probe::Part part);

// One engine's answers: a probe's name, and what its record says after
// the name ("ah=00 cf=0").
using Answers = std::map<std::string, std::string>;

// The records on a page: rows 0-19 that hold text, up to the first blank
// of each as the probe's name.
void read_page(const std::array<std::string, 25>& rows, Answers& answers);

// The record of a part that ends the program: how it ended ("break" for
// exit status 130, "restart", else "exit-N"), and what the console's
// scratch row shows, blanks as '_'.
std::string ending_answer(int exit_status, bool restarted, const std::string& scratch_row);

}  // namespace pcmachine::conformance
