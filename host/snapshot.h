// Screen snapshots beyond the JSON line: the plain text of stdin mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/headless.h"

namespace host {

// A snapshot of a text page held as 25 x 80 (character, attribute) pairs,
// as another machine's screen comes.
Snapshot snapshot_from_cells(std::string_view when, const uint8_t* cells, int cursor_row, int cursor_col, int mode);

// The screen as 25 lines of glyphs (UTF-8), each without trailing blanks.
std::string screen_text(const Snapshot& snap);

}  // namespace host
