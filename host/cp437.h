// Code page 437 glyphs, as UTF-8, for showing screen cells.
#pragma once
#include <cstdint>

namespace host {

// The glyph of a character byte as the PC's text mode shows it
// (00h as a blank, 20h-7Eh as themselves).
const char* cp437_glyph(uint8_t ch);

}  // namespace host
