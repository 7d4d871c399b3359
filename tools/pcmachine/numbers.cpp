#include <charconv>
#include <cstdio>

#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

// Every number the tool takes for a register or a byte is hex, with or
// without its mark: 12h, 0x12 and 12 are the same register.
std::optional<unsigned> parse_hex(std::string_view t, unsigned max) {
    if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H'))
        t.remove_suffix(1);
    else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        t.remove_prefix(2);
    if (t.empty()) return std::nullopt;
    unsigned v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
    if (ec != std::errc{} || end != t.data() + t.size() || v > max) return std::nullopt;
    return v;
}

std::optional<long> parse_decimal(std::string_view t, long lo, long hi) {
    long v = 0;
    if (t.empty() || t[0] == '+' || t[0] == '-') return std::nullopt;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (ec != std::errc{} || end != t.data() + t.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02Xh", v & 0xFF);
    return b;
}

std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04Xh", v & 0xFFFF);
    return b;
}

}  // namespace pcmachine
