/*
 * Splits the text of machine.toml into defect tables read here and a remainder left to the TOML
 * parser. take_plain_defects() goes through the text line by line, lets classify() judge each line
 * by itself, and then either fills the current run's last table or copies the line to `rest`. Once
 * the parser has read `rest`, holds_stand_ins() compares its result with the runs by count and
 * line number. Text values are views into the caller's text, which must therefore outlive the
 * result and the pointers tables_of() returns.
 */
#include "folder/plain_defects.h"

#include <cstdint>
#include <utility>

namespace folder {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view& s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
}

// Printable ASCII and tabs only: whatever else a line holds (a control
// character, UTF-8) is for the parser to judge.
bool plain_text(std::string_view s) {
    // A byte of 0x80 or more is refused whether char is signed or not: as a negative number it
    // fails the first bound, as a positive one the second.
    for (char c : s)
        if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return false;
    return true;
}

// What may end a line after its statement: blanks and a plain comment.
bool plain_end(std::string_view s) {
    // `s` is a copy, so a caller's own view stays where it was.
    skip_blanks(s);
    return s.empty() || (s.front() == '#' && plain_text(s));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only for characters is_hex_digit() accepts. Setting bit 0x20 folds case: 'A' (0x41) becomes 'a'
// (0x61), which gives 10.
int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

enum class Kind { header_c, header_d, key_value, blank, other };

struct Line {
    Kind kind = Kind::other;
    // classify() also uses this as its search index, so it equals keys.size() when no key matched;
    // it is a valid index only with Kind::key_value.
    size_t key = 0;  // in PlainDefects::keys
    PlainDefects::Value value;
};

// "0", a decimal without leading zeros, or "0x" and hex digits; short
// enough that no value overflows. Signs, "_", other bases, floats: not plain.
bool integer_value(std::string_view& s, int64_t& v) {
    v = 0;
    if (s.starts_with("0x")) {
        // At most 15 hex digits are taken, so the largest value is 2^60 - 1. A 16th digit stays in
        // `s`, where classify() refuses the line because of it.
        size_t n = 2;
        while (n < s.size() && is_hex_digit(s[n]) && n < 2 + 15) v = v * 16 + hex_value(s[n++]);
        if (n == 2) return false;
        s.remove_prefix(n);
        return true;
    }
    if (s.empty() || !is_digit(s.front())) return false;
    if (s.front() == '0') {
        s.remove_prefix(1);
        return true;
    }
    // 18 digits reach at most 10^18 - 1, which fits int64_t; as with hex, a further digit is left
    // over and spoils the line.
    size_t n = 0;
    while (n < s.size() && is_digit(s[n]) && n < 18) v = v * 10 + (s[n++] - '0');
    s.remove_prefix(n);
    return true;
}

// The kind is set last, so an early return leaves Kind::other even when key or value is already
// filled in.
Line classify(std::string_view s) {
    Line line;
    skip_blanks(s);
    if (s.empty() || s.front() == '#') {
        if (plain_end(s)) line.kind = Kind::blank;
        return line;
    }
    // Only this exact spelling counts. "[[ disk.c.defect ]]" stays Kind::other and reaches the
    // parser, after which holds_stand_ins() finds one table too many if the drive has runs as
    // well.
    for (const auto& [header, kind] : {std::pair{std::string_view("[[disk.c.defect]]"), Kind::header_c},
                                       std::pair{std::string_view("[[disk.d.defect]]"), Kind::header_d}}) {
        if (s.starts_with(header)) {
            if (plain_end(s.substr(header.size()))) line.kind = kind;
            return line;
        }
    }
    size_t n = 0;
    while (n < s.size() && s[n] >= 'a' && s[n] <= 'z') ++n;
    const std::string_view key = s.substr(0, n);
    while (line.key < PlainDefects::keys.size() && PlainDefects::keys[line.key] != key) ++line.key;
    if (line.key == PlainDefects::keys.size()) return line;
    s.remove_prefix(n);
    skip_blanks(s);
    if (s.empty() || s.front() != '=') return line;
    s.remove_prefix(1);
    skip_blanks(s);
    PlainDefects::Value& v = line.value;
    if (!s.empty() && s.front() == '"') {
        // For "read" in quotes `close` is 5 and the text is the 4 characters between. Escapes
        // would need decoding, which a view cannot hold, so a backslash refuses the line; this
        // also covers an escaped quote, where find() stops early but leaves the backslash in the
        // text.
        const size_t close = s.find('"', 1);
        if (close == std::string_view::npos) return line;
        v.text = s.substr(1, close - 1);
        if (!plain_text(v.text) || v.text.find('\\') != std::string_view::npos) return line;
        v.kind = PlainDefects::Value::Kind::text;
        s.remove_prefix(close + 1);
    } else if (integer_value(s, v.number)) {
        v.kind = PlainDefects::Value::Kind::integer;
    } else {
        return line;
    }
    if (!s.empty() && !is_blank(s.front()) && s.front() != '#') return line;  // "01", "1.5", "0x1g"
    if (!plain_end(s)) return line;
    line.kind = Kind::key_value;
    return line;
}

}  // namespace

// The pointers lead into `runs` and hold only while this object and its runs stay unchanged.
std::vector<const PlainDefects::Table*> PlainDefects::tables_of(char drive) const {
    std::vector<const Table*> out;
    for (const Run& run : runs)
        if (run.drive == drive)
            for (const Table& t : run.tables) out.push_back(&t);
    return out;
}

namespace {
// How many times `header` stands in `text`: at least the tables a drive's
// runs will hold, room taken once rather than grown table by table.
size_t count_of(std::string_view text, std::string_view header) {
    size_t n = 0;
    for (size_t at = text.find(header); at != std::string_view::npos; at = text.find(header, at + header.size())) ++n;
    return n;
}
}  // namespace

std::optional<PlainDefects> take_plain_defects(std::string_view text) {
    PlainDefects plain;
    // Null outside a run. It points into plain.runs, whose growth may move the elements, so it is
    // set afresh at each emplace_back().
    PlainDefects::Run* run = nullptr;
    size_t rest_lines = 0;
    bool first_run[2] = {true, true};
    for (size_t at = 0; at < text.size();) {
        const size_t nl = text.find('\n', at);
        const size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view s = text.substr(at, (nl == std::string_view::npos ? text.size() : nl) - at);
        // With its line ending, so that `rest` keeps copied lines byte for byte.
        const std::string_view whole = text.substr(at, next - at);
        at = next;
        if (nl != std::string_view::npos && s.ends_with('\r')) s.remove_suffix(1);  // a CR alone is no line end
        const Line line = classify(s);
        const char drive = line.kind == Kind::header_c ? 'c' : line.kind == Kind::header_d ? 'd' : 0;
        if (run) {
            // A further header of the same drive only opens another table and is not copied to
            // `rest`. A header of the other drive falls through, ends this run and starts its own.
            if (drive == run->drive) {
                run->tables.emplace_back();
                continue;
            }
            if (line.kind == Kind::key_value) {
                PlainDefects::Value& v = run->tables.back()[line.key];
                if (v.kind != PlainDefects::Value::Kind::absent) return std::nullopt;  // the parser's fault to report
                v = line.value;
                continue;
            }
            if (line.kind == Kind::blank) continue;
            // The run ends at the next table header; any other line would
            // belong to its last table.
            std::string_view h = s;
            skip_blanks(h);
            if (!h.starts_with('[')) return std::nullopt;
            run = nullptr;
        }
        // The count goes up before a run records it, so the first line is 1, as in the parser's
        // source positions. Blank lines and values inside a run are not counted, as they are not
        // in `rest`.
        plain.rest += whole;
        ++rest_lines;
        if (drive) {
            run = &plain.runs.emplace_back(PlainDefects::Run{drive, rest_lines, {}});
            // Only a drive's first run reserves room for the whole count; later runs grow as they
            // need.
            if (std::exchange(first_run[drive - 'c'], false))
                run->tables.reserve(count_of(text, drive == 'c' ? "[[disk.c.defect]]" : "[[disk.d.defect]]"));
            run->tables.emplace_back();
        }
    }
    if (plain.runs.empty()) return std::nullopt;
    return plain;
}

bool holds_stand_ins(const toml::table& doc, const PlainDefects& plain) {
    for (const char drive : {'c', 'd'}) {
        // Runs are in file order, and so is the parser's array, so entry i of one must match entry
        // i of the other.
        std::vector<size_t> lines;
        for (const PlainDefects::Run& run : plain.runs)
            if (run.drive == drive) lines.push_back(run.line);
        // A drive without runs may have defect tables of its own in `doc`; they are not checked.
        if (lines.empty()) continue;
        const toml::table* disk = doc["disk"][std::string_view(&drive, 1)].as_table();
        const toml::array* defects = disk ? disk->get_as<toml::array>("defect") : nullptr;
        if (!defects || defects->size() != lines.size()) return false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const toml::table* stand_in = defects->get_as<toml::table>(i);
            if (!stand_in || !stand_in->empty() || stand_in->source().begin.line != lines[i]) return false;
        }
    }
    return true;
}

}  // namespace folder
