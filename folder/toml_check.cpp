/*
 * Walks a TOML text once, byte by byte, and returns the first place that would trip the parser, or
 * nothing. A small state machine remembers whether the current byte lies in plain text, a comment
 * or one of four kinds of string, since the same byte is a fault in one and harmless in another.
 * Line, bracket depth and header flag are tracked beside it, to place the fault and to tell a
 * table header from an array.
 */
#include "folder/toml_check.h"

namespace folder {

namespace {

bool bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool blank(char c) { return c == ' ' || c == '\t'; }
bool ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// How many of `quote` start at `at`.
size_t run_of(std::string_view text, size_t at, char quote) {
    size_t n = 0;
    while (at + n < text.size() && text[at + n] == quote) ++n;
    return n;
}

}  // namespace

std::optional<TomlFault> toml_parser_hazard(std::string_view text) {
    enum class In { plain, comment, basic, literal, multi_basic, multi_literal } in = In::plain;
    size_t line = 1, line_begin = 0;
    int depth = 0;            // open arrays and inline tables
    bool line_start = true;   // nothing but blanks yet on this line
    bool in_header = false;   // a [table] header's line
    auto fault = [&](size_t at, const char* what) {
        size_t column = 1;
        // UTF-8 continuation bytes (10xxxxxx) add nothing: after a two-byte letter at the start of
        // a line the column is 2.
        for (size_t i = line_begin; i < at; ++i) column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return TomlFault{line, column, what};
    };
    // A byte order mark at the start is the parser's to skip.
    const size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    line_begin = start;
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            line += 1;
            line_begin = i + 1;
            line_start = true;
            in_header = false;
            // An unclosed one-line string ends here too, so the next line is scanned as plain;
            // multi-line strings carry on.
            if (in == In::comment || in == In::basic || in == In::literal) in = In::plain;
            continue;
        }
        switch (in) {
        case In::plain:
            if (!ascii(c)) return fault(i, "a non-ASCII character outside a string or comment");
            if (c == '#') {
                in = In::comment;
            } else if (c == '"' || c == '\'') {
                const bool multi = run_of(text, i, c) >= 3;
                in = c == '"' ? (multi ? In::multi_basic : In::basic) : (multi ? In::multi_literal : In::literal);
                // With the loop's own step this passes exactly three quotes, so six in a row open
                // and then close an empty string.
                if (multi) i += 2;
            } else if (c == '[' && depth == 0 && line_start) {
                // "[]" and "[[ ]]" are faults; "[ a" and "[[a" pass.
                size_t j = i + 1;
                if (j < text.size() && text[j] == '[') ++j;
                while (j < text.size() && blank(text[j])) ++j;
                if (j == text.size() || !(bare_key_char(text[j]) || text[j] == '"' || text[j] == '\''))
                    return fault(i, "a table header without a key");
                in_header = true;
            } else if (c == '[' || c == '{') {
                // A header's first bracket was never counted, so the second one of "[[a]]" must
                // not be either.
                if (!in_header) ++depth;
            } else if ((c == ']' || c == '}') && !in_header && depth > 0) {
                --depth;
            }
            break;
        case In::comment: break;
        case In::basic:
            // An escaped quote must not close the string; a newline is left for the branch above
            // to count.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
            else if (c == '"') in = In::plain;
            break;
        case In::literal:
            if (c == '\'') in = In::plain;
            break;
        case In::multi_basic:
            if (c == '\\') {
                // Only j runs ahead over line breaks; i stays, so the loop still counts those
                // lines.
                size_t j = i + 1;
                while (j < text.size() && (blank(text[j]) || text[j] == '\r' || text[j] == '\n')) ++j;
                if (j < text.size() && !ascii(text[j]))
                    return fault(i, "a non-ASCII character after a backslash in a multi-line string");
                if (j == i + 1) ++i;  // an escaped character: a quote there ends nothing
            } else if (c == '"') {
                const size_t quotes = run_of(text, i, '"');
                if (quotes >= 3) {
                    i += quotes - 1;  // up to two quotes before the closing three belong to the text
                    in = In::plain;
                }
            }
            break;
        case In::multi_literal:
            if (c == '\'' && run_of(text, i, '\'') >= 3) {
                i += run_of(text, i, '\'') - 1;
                in = In::plain;
            }
            break;
        }
        // Indentation keeps line_start set, so an indented header is still recognised.
        if (!blank(c) && c != '\r') line_start = false;
    }
    return std::nullopt;
}

}  // namespace folder
