/*
 * Copies the PC's text page into a Snapshot and turns that into JSON or plain text. take_snapshot
 * flattens the machine's cells and passes them to snapshot_from_cells, so a live screen and a page
 * from elsewhere are converted by the same code. Each row is kept as UTF-8 glyphs for output and
 * as raw bytes, from which in_ascii can build the glyph rows anew.
 */
#include "host/snapshot.h"

#include "host/cp437.h"
#include "machine/machine.h"
#include "machine/video.h"

namespace host {

namespace {

void append_json_string(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        // Rows hold printable ASCII and UTF-8 glyphs only.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

// `cells` must hold the whole page, row by row, character before attribute: with 80 columns, row
// 1, column 2 is at bytes 164 and 165.
Snapshot snapshot_from_cells(std::string_view when, const uint8_t* cells, int cursor_row, int cursor_col, int mode) {
    static const char hex[] = "0123456789ABCDEF";
    Snapshot s;
    s.when = when;
    for (int r = 0; r < machine::Video::rows; ++r) {
        std::string& row = s.rows[size_t(r)];
        std::string& attrs = s.attrs[size_t(r)];
        std::string& raw = s.raw_rows[size_t(r)];
        attrs.reserve(2 * machine::Video::cols);
        raw.reserve(machine::Video::cols);
        for (int c = 0; c < machine::Video::cols; ++c) {
            const uint8_t ch = cells[2 * (r * machine::Video::cols + c)];
            const uint8_t attr = cells[2 * (r * machine::Video::cols + c) + 1];
            // A glyph can take several bytes, so an offset into `row` is not a column; in `raw` it
            // is.
            row += cp437_glyph(ch);
            raw += char(ch);
            // High half first: attribute 1Fh gives "1F".
            attrs += hex[attr >> 4];
            attrs += hex[attr & 15];
        }
    }
    s.cursor_row = cursor_row;
    s.cursor_col = cursor_col;
    s.mode = mode;
    return s;
}

Snapshot take_snapshot(machine::Machine& m, std::string_view when) {
    const machine::Video& v = m.video();
    uint8_t cells[2 * machine::Video::rows * machine::Video::cols];
    for (int r = 0; r < machine::Video::rows; ++r) {
        for (int c = 0; c < machine::Video::cols; ++c) {
            const machine::Cell& cell = v.cell(r, c);
            cells[2 * (r * machine::Video::cols + c)] = cell.ch;
            cells[2 * (r * machine::Video::cols + c) + 1] = cell.attr;
        }
    }
    return snapshot_from_cells(when, cells, v.cursor_row(), v.cursor_col(), v.mode());
}

// Gives no newline at the end, and leaves raw_rows out.
std::string Snapshot::to_json() const {
    std::string out = "{\"when\":";
    append_json_string(out, when);
    out += ",\"rows\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += ',';
        append_json_string(out, rows[i]);
    }
    out += "],\"attrs\":[";
    for (size_t i = 0; i < attrs.size(); ++i) {
        if (i) out += ',';
        append_json_string(out, attrs[i]);
    }
    out += "],\"cursor\":[" + std::to_string(cursor_row) + "," + std::to_string(cursor_col) +
           "],\"mode\":" + std::to_string(mode) + "}";
    return out;
}

std::string screen_text(const Snapshot& snap) {
    std::string out;
    for (const std::string& row : snap.rows) {
        size_t end = row.find_last_not_of(' ');
        out.append(row, 0, end == std::string::npos ? 0 : end + 1);
        out += '\n';
    }
    return out;
}

// Works from raw_rows because going through the UTF-8 rows byte by byte would give several
// characters for one glyph. The cast keeps codes from 80h up from turning negative where char is
// signed.
Snapshot in_ascii(Snapshot snap) {
    for (size_t r = 0; r < snap.rows.size(); ++r) {
        std::string row;
        for (char ch : snap.raw_rows[r]) row += ascii_shown(static_cast<uint8_t>(ch));
        snap.rows[r] = row;
    }
    return snap;
}

// With text on rows 3 and 5 only, this gives three lines, the middle one empty. On a blank screen
// `first` runs up to `last`, and nothing is written.
std::string shown_rows_text(const Snapshot& snap) {
    auto blank = [](const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; };
    size_t first = 0, last = snap.rows.size();
    while (first < last && blank(snap.rows[first])) ++first;
    while (last > first && blank(snap.rows[last - 1])) --last;
    std::string out;
    for (size_t r = first; r < last; ++r) {
        const std::string& row = snap.rows[r];
        out.append(row, 0, blank(row) ? 0 : row.find_last_not_of(' ') + 1);
        out += '\n';
    }
    return out;
}

}  // namespace host
