#include "host/snapshot.h"

#include "host/cp437.h"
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

Snapshot take_snapshot(machine::Machine& m, std::string_view when) {
    static const char hex[] = "0123456789ABCDEF";
    const machine::Video& v = m.video();
    Snapshot s;
    s.when = when;
    for (int r = 0; r < machine::Video::rows; ++r) {
        std::string& row = s.rows[size_t(r)];
        std::string& attrs = s.attrs[size_t(r)];
        std::string& raw = s.raw_rows[size_t(r)];
        attrs.reserve(2 * machine::Video::cols);
        raw.reserve(machine::Video::cols);
        for (int c = 0; c < machine::Video::cols; ++c) {
            const machine::Cell& cell = v.cell(r, c);
            row += cp437_glyph(cell.ch);
            raw += char(cell.ch);
            attrs += hex[cell.attr >> 4];
            attrs += hex[cell.attr & 15];
        }
    }
    s.cursor_row = v.cursor_row();
    s.cursor_col = v.cursor_col();
    s.mode = v.mode();
    return s;
}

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

}  // namespace host
