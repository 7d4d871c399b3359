// A screen snapshot: the text page as the JSON line of --screen gives it,
// and as the plain text of stdin mode.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace machine {
class Machine;
}

namespace host {

struct Snapshot {
    std::string when;                    // "snap" or "end"
    std::array<std::string, 25> rows;    // 80 characters each, code page 437 glyphs as UTF-8
    std::array<std::string, 25> attrs;   // 160 hex digits each
    int cursor_row = 0, cursor_col = 0;
    int mode = 3;
    std::string to_json() const;
    // Row text with the raw cell bytes (no glyph mapping).
    std::array<std::string, 25> raw_rows;
};

// The machine's screen as it stands.
Snapshot take_snapshot(machine::Machine& m, std::string_view when);

// A snapshot of a text page held as 25 x 80 (character, attribute) pairs,
// as another machine's screen comes.
Snapshot snapshot_from_cells(std::string_view when, const uint8_t* cells, int cursor_row, int cursor_col, int mode);

// The screen as 25 lines of glyphs (UTF-8), each without trailing blanks.
std::string screen_text(const Snapshot& snap);

// The screen as a terminal without UTF-8 shows it: characters beyond ASCII
// as '?', 00h as a blank.
Snapshot in_ascii(Snapshot snap);

// The same lines from the first row that holds anything to the last (blank
// rows between them kept, so the screen keeps its shape); empty for a blank
// screen. What a terminal run leaves in the terminal.
std::string shown_rows_text(const Snapshot& snap);

}  // namespace host
