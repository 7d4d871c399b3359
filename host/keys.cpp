/*
 * Turns text into keystrokes in two ways. parse_keys reads a whole script at once, takes names in
 * angle brackets and throws at the first fault; ByteKeys::next takes raw bytes one by one from a
 * callback and refuses none. Both hand ordinary characters to keystroke_for_byte, which looks up
 * the scan code in the key table. ByteKeys puts bytes it has read too far into a queue that take()
 * empties before it asks the source again, so an unknown escape sequence is replayed in order.
 */
#include "host/keys.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>


namespace host {

namespace {

using machine::Keystroke;

// Printable characters by the scan code of their key, unshifted and shifted
// (US layout).
struct KeyCap {
    uint8_t scan;
    char plain, shifted;
};
// Holds every printable ASCII character from 20h to 7Eh once, except the space, which stands in
// both columns of its key; the order of the rows does not affect a lookup.
constexpr KeyCap keycaps[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

// 0 means that no key in the table gives the character.
uint8_t scan_of_char(char c) {
    for (const KeyCap& k : keycaps)
        if (k.plain == c || k.shifted == c) return k.scan;
    return 0;
}

struct NamedKey {
    std::string_view name;
    Keystroke key;
};
// Names must be in lower case here, because parse_name lowers its input before comparing. "lt"
// exists because a bare '<' opens a name.
const NamedKey named_keys[] = {
    {"enter", {0x0D, 0x1C}}, {"esc", {0x1B, 0x01}},  {"bksp", {0x08, 0x0E}},
    {"tab", {0x09, 0x0F}},   {"space", {0x20, 0x39}}, {"up", {0x00, 0x48}},
    {"down", {0x00, 0x50}},  {"left", {0x00, 0x4B}},  {"right", {0x00, 0x4D}},
    {"home", {0x00, 0x47}},  {"end", {0x00, 0x4F}},   {"pgup", {0x00, 0x49}},
    {"pgdn", {0x00, 0x51}},  {"ins", {0x00, 0x52}},   {"del", {0x00, 0x53}},
    {"f1", {0x00, 0x3B}},    {"f2", {0x00, 0x3C}},    {"f3", {0x00, 0x3D}},
    {"f4", {0x00, 0x3E}},    {"f5", {0x00, 0x3F}},    {"f6", {0x00, 0x40}},
    {"f7", {0x00, 0x41}},    {"f8", {0x00, 0x42}},    {"f9", {0x00, 0x43}},
    {"f10", {0x00, 0x44}},   {"ctrl-c", {0x03, 0x2E}}, {"ctrl-break", {0x00, 0x00, true}},
    {"lt", {'<', 0x33}},
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values other than EOF.
    for (char& c : out) c = char(std::tolower((unsigned char)c));
    return out;
}

// Takes lower-case digits only, which suffices for the lowered name.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

[[noreturn]] void refuse(std::string message) { throw UsageError{std::move(message)}; }

// Tries the named keys, then x with two hex digits, then the directives. Case is ignored
// throughout, also in the printer state, because all of them look at the lowered copy.
KeyItem parse_name(std::string_view inside) {
    const std::string name = lower(inside);
    KeyItem item;
    for (const NamedKey& k : named_keys)
        if (k.name == name) {
            item.key = k.key;
            return item;
        }
    if (name.size() == 3 && name[0] == 'x' && hex_digit(name[1]) >= 0 && hex_digit(name[2]) >= 0) {
        // <x41> gives 4 * 16 + 1 = 65, the letter 'A' with scan code 1Eh.
        item.key = keystroke_for_byte(uint8_t(hex_digit(name[1]) * 16 + hex_digit(name[2])));
        return item;
    }
    if (name == "snap") {
        item.kind = KeyItem::Kind::snap;
        return item;
    }
    // A blank must follow the word, so <printer> alone ends as an unknown name.
    if (name.rfind("printer", 0) == 0 && name.size() > 7 && std::isspace((unsigned char)name[7])) {
        size_t from = name.find_first_not_of(" \t", 7);
        std::string state = from == std::string::npos ? std::string() : name.substr(from);
        while (!state.empty() && std::isspace((unsigned char)state.back())) state.pop_back();
        auto parsed = machine::parse_printer_state(state);
        if (!parsed)
            refuse("unknown printer state '" + state +
                   "' in the keys (ready, offline, paper-out or fails-after:N)");
        item.kind = KeyItem::Kind::printer;
        item.printer = *parsed;
        return item;
    }
    // Quotes the name as it was typed, not the lowered copy.
    throw UsageError{"unknown key name <" + std::string(inside) + "> in the keys", true};
}

}  // namespace

Keystroke keystroke_for_byte(uint8_t byte) {
    // These go first because 08h, 09h, 0Ah and 0Dh would otherwise come out below as Ctrl with H,
    // I, J and M.
    switch (byte) {
    case 0x00: return {0x00, 0x03};  // Ctrl-2
    case 0x08: return {0x08, 0x0E};  // Backspace
    case 0x09: return {0x09, 0x0F};  // Tab
    case 0x0A: return {0x0A, 0x1C};  // Ctrl-Enter
    case 0x0D: return {0x0D, 0x1C};  // Enter
    case 0x1B: return {0x1B, 0x01};  // Esc
    case 0x1C: return {0x1C, 0x2B};  // Ctrl-Backslash
    case 0x1D: return {0x1D, 0x1B};  // Ctrl-]
    case 0x1E: return {0x1E, 0x07};  // Ctrl-6
    case 0x1F: return {0x1F, 0x0C};  // Ctrl-minus
    case 0x7F: return {0x7F, 0x0E};  // Ctrl-Backspace
    default: break;
    }
    // Ctrl with a letter: 03h gives 'a' + 2 = 'c', scan code 2Eh, the same keystroke as <ctrl-c>.
    if (byte >= 0x01 && byte <= 0x1A) return {byte, scan_of_char(char('a' + byte - 1))};
    if (byte >= 0x20 && byte <= 0x7E) return {byte, scan_of_char(char(byte))};
    return {byte, 0x00};  // typed on the keypad with Alt: no scan code
}

std::vector<KeyItem> parse_keys(std::string_view text) {
    std::vector<KeyItem> items;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        // Applies between keys only; a line break inside angle brackets is part of the name.
        if (c == '\n' || c == '\r') continue;
        if (c == '<') {
            size_t close = text.find('>', i + 1);
            if (close == std::string_view::npos)
                refuse("unclosed '<' in the keys (type <lt> for the key '<')");
            items.push_back(parse_name(text.substr(i + 1, close - i - 1)));
            // The loop's own step then passes the '>'. A '>' outside a name is an ordinary key.
            i = close;
            continue;
        }
        // Tabs and each byte of a UTF-8 character are refused here; for a tab the message suggests
        // <x09>.
        if (c < 0x20 || c > 0x7E) {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", c);
            refuse(std::string("byte ") + code + "h in the keys is not a printable character (use a name such as <Tab> or <x" +
                   code + ">)");
        }
        KeyItem item;
        item.key = keystroke_for_byte(c);
        items.push_back(item);
    }
    return items;
}

// Bytes put back come before new ones; a negative value from the source passes through as the end.
int ByteKeys::take() {
    if (!pushed_back_.empty()) {
        int b = pushed_back_.front();
        pushed_back_.pop_front();
        return b;
    }
    return read_byte_();
}

std::optional<Keystroke> ByteKeys::next() {
    for (;;) {
        int b = take();
        if (b < 0) return std::nullopt;
        // The flag outlives the call, because Enter is returned at the CR without waiting for
        // another byte. Only an LF directly after is dropped: CR LF is one Enter, LF LF two.
        const bool after_cr = after_cr_;
        after_cr_ = b == '\r';
        if (b == '\n' && after_cr) continue;  // CR LF: one Enter
        if (b == '\n' || b == '\r') return Keystroke{0x0D, 0x1C};
        // Must come before the general case, which would give Ctrl-Backspace.
        if (b == 0x7F) return Keystroke{0x08, 0x0E};
        if (b != 0x1B) return keystroke_for_byte(uint8_t(b));

        // ESC [ ... or ESC O ...: a terminal's key sequence, when known.
        int intro = take();
        // The byte put back may itself be an ESC and start a sequence on the next call. The end of
        // input is not put back; the next call asks the source again.
        if (intro != '[' && intro != 'O') {
            if (intro >= 0) pushed_back_.push_front(intro);
            return Keystroke{0x1B, 0x01};
        }
        std::vector<int> seq{intro};
        int last = -1;
        // Digits and semicolons continue a sequence and any other byte ends it: ESC [ 1 5 ~
        // collects "[15~", which is F5. The limit of six, counting the '[' or 'O', stops an
        // endless run of digits.
        while (seq.size() < 6) {
            last = take();
            if (last < 0) break;
            seq.push_back(last);
            if (!(last >= '0' && last <= '9') && last != ';') break;
        }
        std::string body;
        for (int x : seq) body += char(x);
        struct Seq {
            std::string_view text;
            uint8_t scan;
        };
        static constexpr Seq sequences[] = {
            {"[A", 0x48},   {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},   {"[H", 0x47},
            {"[F", 0x4F},   {"OH", 0x47},   {"OF", 0x4F},   {"[1~", 0x47},  {"[4~", 0x4F},
            {"[2~", 0x52},  {"[3~", 0x53},  {"[5~", 0x49},  {"[6~", 0x51},  {"OP", 0x3B},
            {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},   {"[11~", 0x3B}, {"[12~", 0x3C},
            {"[13~", 0x3D}, {"[14~", 0x3E}, {"[15~", 0x3F}, {"[17~", 0x40}, {"[18~", 0x41},
            {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44}, {"OA", 0x48},   {"OB", 0x50},
            {"OC", 0x4D},   {"OD", 0x4B},
        };
        // The match is exact, so a sequence with a modifier, such as "[1;5C", counts as unknown.
        for (const Seq& s : sequences)
            if (s.text == body) return Keystroke{0x00, s.scan};
        // Not a key we know: Esc, then the bytes as keys of their own.
        for (auto it = seq.rbegin(); it != seq.rend(); ++it) pushed_back_.push_front(*it);
        // Pushed to the front from last to first, the bytes come out in their old order: ESC [ Z
        // gives Esc, '[' and 'Z'.
        return Keystroke{0x1B, 0x01};
    }
}

}  // namespace host
