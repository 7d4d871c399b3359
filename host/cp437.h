// Code page 437 glyphs, as UTF-8, for showing screen cells.
#pragma once
#include <cstdint>

namespace host {

// The glyph of a character byte as the PC's text mode shows it
// (00h as a blank, 20h-7Eh as themselves).
const char* cp437_glyph(uint8_t ch);

// The byte as a terminal without UTF-8 shows it: 20h-7Eh as themselves,
// 00h as a blank, every other glyph as '?'.
constexpr char ascii_shown(uint8_t ch) { return ch >= 0x20 && ch < 0x7F ? char(ch) : ch == 0 ? ' ' : '?'; }

}  // namespace host
