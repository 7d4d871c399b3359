#include "folder/plain_defects.h"

#include <cstdint>

namespace folder {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view& s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
}

// Printable ASCII and tabs only: whatever else a line holds (a control
// character, UTF-8) is for the parser to judge.
bool plain_text(std::string_view s) {
    for (char c : s)
        if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return false;
    return true;
}

// What may end a line after its statement: blanks and a plain comment.
bool plain_end(std::string_view s) {
    skip_blanks(s);
    return s.empty() || (s.front() == '#' && plain_text(s));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

enum class Kind { header_c, header_d, key_value, blank, other };

struct Line {
    Kind kind = Kind::other;
    std::string_view key;
    bool is_text = false;  // the value is a string, else an integer
    int64_t number = 0;
    std::string_view text;
};

// "0", a decimal without leading zeros, or "0x" and hex digits; short
// enough that no value overflows. Signs, "_", other bases, floats: not plain.
bool integer_value(std::string_view& s, int64_t& v) {
    v = 0;
    if (s.starts_with("0x")) {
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
    size_t n = 0;
    while (n < s.size() && is_digit(s[n]) && n < 18) v = v * 10 + (s[n++] - '0');
    s.remove_prefix(n);
    return true;
}

Line classify(std::string_view s) {
    Line line;
    skip_blanks(s);
    if (s.empty() || s.front() == '#') {
        if (plain_end(s)) line.kind = Kind::blank;
        return line;
    }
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
    bool known = false;
    for (std::string_view k : {"cylinder", "head", "sector", "op", "status", "times"}) known = known || key == k;
    if (!known) return line;
    s.remove_prefix(n);
    skip_blanks(s);
    if (s.empty() || s.front() != '=') return line;
    s.remove_prefix(1);
    skip_blanks(s);
    if (!s.empty() && s.front() == '"') {
        const size_t close = s.find('"', 1);
        if (close == std::string_view::npos) return line;
        line.text = s.substr(1, close - 1);
        if (!plain_text(line.text) || line.text.find('\\') != std::string_view::npos) return line;
        line.is_text = true;
        s.remove_prefix(close + 1);
    } else if (!integer_value(s, line.number)) {
        return line;
    }
    if (!s.empty() && !is_blank(s.front()) && s.front() != '#') return line;  // "01", "1.5", "0x1g"
    if (!plain_end(s)) return line;
    line.key = key;
    line.kind = Kind::key_value;
    return line;
}

}  // namespace

std::optional<PlainDefects> take_plain_defects(std::string_view text) {
    PlainDefects plain;
    PlainDefects::Run* run = nullptr;
    toml::table* table = nullptr;
    size_t rest_lines = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t nl = text.find('\n', at);
        const size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view s = text.substr(at, (nl == std::string_view::npos ? text.size() : nl) - at);
        const std::string_view whole = text.substr(at, next - at);
        at = next;
        if (s.ends_with('\r')) s.remove_suffix(1);
        const Line line = classify(s);
        const char drive = line.kind == Kind::header_c ? 'c' : line.kind == Kind::header_d ? 'd' : 0;
        if (run) {
            if (drive == run->drive) {
                table = &run->tables.emplace_back<toml::table>();
                continue;
            }
            if (line.kind == Kind::key_value) {
                const bool added = line.is_text ? table->insert(line.key, std::string(line.text)).second
                                                : table->insert(line.key, line.number).second;
                if (!added) return std::nullopt;  // a key given twice: the parser's fault to report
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
        plain.rest += whole;
        ++rest_lines;
        if (drive) {
            run = &plain.runs.emplace_back(PlainDefects::Run{drive, rest_lines, {}});
            table = &run->tables.emplace_back<toml::table>();
        }
    }
    if (plain.runs.empty()) return std::nullopt;
    return plain;
}

bool put_plain_defects(toml::table& doc, PlainDefects& plain) {
    for (const char drive : {'c', 'd'}) {
        toml::array all;
        size_t first_headers = 0;
        for (PlainDefects::Run& run : plain.runs) {
            if (run.drive != drive) continue;
            ++first_headers;
            for (toml::node& t : run.tables) all.push_back(std::move(*t.as_table()));
        }
        if (first_headers == 0) continue;
        toml::table* disk = doc["disk"][std::string_view(&drive, 1)].as_table();
        toml::array* defects = disk ? disk->get_as<toml::array>("defect") : nullptr;
        if (!defects || defects->size() != first_headers) return false;
        size_t i = 0;
        for (const PlainDefects::Run& run : plain.runs) {
            if (run.drive != drive) continue;
            const toml::table* stand_in = defects->get_as<toml::table>(i++);
            if (!stand_in || !stand_in->empty() || stand_in->source().begin.line != run.line) return false;
        }
        disk->insert_or_assign("defect", std::move(all));
    }
    return true;
}

}  // namespace folder
