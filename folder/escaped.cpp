/*
 * Rewrites text byte by byte in one pass, so multi-byte UTF-8 comes through whole.
 */
#include "folder/escaped.h"

#include <cstdio>

namespace folder {

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, byte C3h would be negative and fail the 20h test below.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char buf[8];
            // At most four characters and the terminator: 1Bh gives \x1B.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace folder
