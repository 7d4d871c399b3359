/*
 * Splits a trace into lines and each line's outer JSON object into keys and raw value texts. The
 * constructor does all the parsing, with value_end finding where a value stops; the accessors
 * search the stored pairs and interpret a raw text only when asked, so a nested object can be
 * parsed again as a line of its own. Parsing stops quietly at the first thing that does not fit
 * and keeps the fields read so far.
 */
#include "tests/support/trace.h"

#include <charconv>

namespace testsupport {

namespace {

// The end of the JSON value starting at `at`: past a string's closing
// quote, a bracketed value's closing bracket, or a number's last digit.
size_t value_end(std::string_view s, size_t at) {
    if (at >= s.size()) return s.size();
    if (s[at] == '"') {
        for (size_t i = at + 1; i < s.size(); ++i) {
            // Steps over the escaped character, so that an escaped quote does not end the string.
            if (s[i] == '\\') ++i;
            else if (s[i] == '"') return i + 1;
        }
        return s.size();
    }
    if (s[at] == '[' || s[at] == '{') {
        int depth = 0;
        bool in_string = false;
        for (size_t i = at; i < s.size(); ++i) {
            char c = s[i];
            if (in_string) {
                if (c == '\\') ++i;
                else if (c == '"') in_string = false;
            } else if (c == '"') {
                in_string = true;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && --depth == 0) {
                // Only the depth counts: either kind of closing bracket lowers it, and brackets
                // inside strings are passed over.
                return i + 1;
            }
        }
        return s.size();
    }
    size_t i = at;
    while (i < s.size() && s[i] != ',' && s[i] != '}') ++i;
    return i;
}

}  // namespace

TraceLine::TraceLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') return;
    size_t at = 1;
    // Expects no blanks between fields. In {"ah":8} the key ends at 4, the value runs from 6 to 7,
    // and the brace at 7 ends the loop.
    while (at < line.size() && line[at] == '"') {
        size_t key_end = line.find('"', at + 1);
        if (key_end == std::string_view::npos || key_end + 1 >= line.size() || line[key_end + 1] != ':') return;
        size_t v = key_end + 2;
        size_t end = value_end(line, v);
        fields_.emplace_back(std::string(line.substr(at + 1, key_end - at - 1)), std::string(line.substr(v, end - v)));
        at = end < line.size() && line[end] == ',' ? end + 1 : end;
    }
}

std::string TraceLine::raw(std::string_view key) const {
    for (const auto& [k, v] : fields_)
        if (k == key) return v;
    return {};
}

bool TraceLine::has(std::string_view key) const {
    for (const auto& f : fields_)
        if (f.first == key) return true;
    return false;
}

long TraceLine::num(std::string_view key, long missing) const {
    std::string v = raw(key);
    long n = 0;
    auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be the number: 12.5 stops at the point and gives `missing`.
    if (v.empty() || err != std::errc{} || end != v.data() + v.size()) return missing;
    return n;
}

std::string TraceLine::text(std::string_view key) const {
    std::string v = raw(key);
    // Escapes inside the string stay as written.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
    return v.substr(1, v.size() - 2);
}

std::vector<TraceLine> read_trace(std::string_view trace, std::string_view dev) {
    std::vector<TraceLine> lines;
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        if (end == std::string_view::npos) end = trace.size();
        TraceLine line(trace.substr(start, end - start));
        if (!line.fields().empty() && (dev.empty() || line.is(dev))) lines.push_back(std::move(line));
        // Without a final newline this goes one past the size, which ends the loop too.
        start = end + 1;
    }
    return lines;
}

}  // namespace testsupport
