/*
 * Turns JSON text into a tree of JsonValue by recursive descent. parse_json sets a Reader over the
 * text, and value() picks the form from the next character, calling itself for what arrays and
 * objects hold. The Reader's methods share the position i_, which moves forward and does not back
 * up. A fault throws JsonError with that position, so a caller gets a whole tree or none.
 */
#include <cctype>

#include "tools/pcmachine/conformance/json.h"

namespace pcmachine::conformance {

// Searches in the order the text had them, so of two members with one key the first is found. The
// pointer leads into `members` and holds while this value lives unchanged.
const JsonValue* JsonValue::member(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

namespace {

// Bounds the recursion of value(). The outermost value has depth 0, so 17 nested brackets still
// read when the innermost pair is empty, and a value inside that pair fails.
constexpr int max_depth = 16;

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    JsonValue document() {
        JsonValue v = value(0);
        blanks();
        if (i_ != s_.size()) fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) { throw JsonError{what + " at byte " + std::to_string(i_)}; }
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // A miss uses up the blanks but not the character, so callers can try one character after
    // another.
    bool take(char c) {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("'") + c + "' expected");
    }
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Bytes outside an escape are copied as they stand, line ends and UTF-8 included.
    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) fail("unended string");
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("unended string");
            const char e = s_[i_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code = 0;
                for (int k = 0; k < 4; ++k) {
                    // The end of the text counts as a bad digit, so an escape cut short fails like
                    // a wrong one.
                    const int d = i_ < s_.size() ? hex_digit(s_[i_++]) : -1;
                    if (d < 0) fail("a bad \\u escape");
                    code = code << 4 | unsigned(d);
                }
                out += code < 0x80 ? char(code) : '?';
                break;
            }
            default: fail("an unknown escape");
            }
        }
    }
    std::string bare() {
        const size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                                  s_[i_] == '+' || s_[i_] == '.'))
            ++i_;
        if (i_ == start) fail("a value expected");
        return std::string(s_.substr(start, i_ - start));
    }
    JsonValue value(int depth) {
        if (depth > max_depth) fail("nested too deep");
        blanks();
        JsonValue v;
        // The quote is looked at but not taken, because string() expects it itself.
        if (i_ < s_.size() && s_[i_] == '"') {
            v.text = string();
        } else if (take('[')) {
            v.kind = JsonValue::Kind::array;
            if (!take(']')) {
                // A comma calls for another value: "[1,]" fails at the bracket, where bare() finds
                // nothing to read.
                do v.items.push_back(value(depth + 1));
                while (take(','));
                expect(']');
            }
        } else if (take('{')) {
            v.kind = JsonValue::Kind::object;
            if (!take('}')) {
                do {
                    blanks();
                    std::string key = string();
                    expect(':');
                    v.members.emplace_back(std::move(key), value(depth + 1));
                } while (take(','));
                expect('}');
            }
        } else {
            v.text = bare();
            // bare() fails rather than return nothing, so there is a first character.
            const char c = v.text[0];
            if (c == '-' || (c >= '0' && c <= '9')) v.kind = JsonValue::Kind::number;
            else if (v.text == "true" || v.text == "false" || v.text == "null") v.kind = JsonValue::Kind::literal;
            else fail("a value expected");
        }
        return v;
    }

    std::string_view s_;
    size_t i_ = 0;
};

}  // namespace

JsonValue parse_json(std::string_view text) { return Reader(text).document(); }

}  // namespace pcmachine::conformance
