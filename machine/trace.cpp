#include "machine/trace.h"

#include <array>

namespace machine {

namespace {
constexpr std::array<std::string_view, 10> names = {"video", "dos",   "kbd", "disk", "printer",
                                                    "clock", "port", "fpu", "msw",  "system"};

void append_json_string(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}
}  // namespace

std::string_view device_name(Device d) { return names[size_t(d)]; }

std::optional<uint32_t> parse_device_list(std::string_view list) {
    uint32_t mask = 0;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view word = list.substr(0, comma);
        bool found = false;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == word) {
                mask |= 1u << i;
                found = true;
            }
        if (!found) return std::nullopt;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return mask;
}

Trace::Line::Line(Trace& t, Device d) : out_(t.on(d) ? t.out_ : nullptr) {
    if (!out_) return;
    text_ = "{\"dev\":";
    append_json_string(text_, device_name(d));
}

Trace::Line::~Line() {
    if (!out_) return;
    text_ += "}\n";
    *out_ << text_;
    out_->flush();
}

// `,"key":` before a value; false when the line goes nowhere.
bool Trace::Line::field(std::string_view key) {
    if (!out_) return false;
    text_ += ',';
    append_json_string(text_, key);
    text_ += ':';
    return true;
}

Trace::Line& Trace::Line::num(std::string_view key, long long value) {
    if (field(key)) text_ += std::to_string(value);
    return *this;
}

Trace::Line& Trace::Line::str(std::string_view key, std::string_view value) {
    if (field(key)) append_json_string(text_, value);
    return *this;
}

Trace::Line& Trace::Line::raw(std::string_view key, std::string_view json) {
    if (field(key)) text_ += json;
    return *this;
}

Trace::Line& Trace::Line::ret(std::initializer_list<Register> registers) {
    if (!field("ret")) return *this;
    text_ += '{';
    bool first = true;
    for (const Register& r : registers) {
        if (!first) text_ += ',';
        first = false;
        append_json_string(text_, r.name);
        text_ += ':';
        text_ += std::to_string(r.value);
    }
    text_ += '}';
    return *this;
}

}  // namespace machine
