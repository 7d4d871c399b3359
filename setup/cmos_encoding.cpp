/*
 * Maps CMOS codes to the form's cell text and back, keeping no state. A field's texts share one
 * width, so each fully covers another.
 */
#include "setup/cmos_encoding.h"

namespace setup {

const char* diskette_text(uint8_t code) {
    switch (code) {
    case 0: return "***";
    case 1: return "2D ";
    case 2: return "2HD";
    default: return nullptr;
    }
}

uint8_t diskette_code_of_char(uint8_t ch) {
    switch (ch) {
    case 'D': return 1;
    case 'H': return 2;
    default: return 0;  // '*', a blank or anything else: no drive
    }
}

const char* video_text(uint8_t code) {
    switch (code & 3) {
    case 0: return "Reserved / EGA Card      ";
    case 1: return "Color/Graphic Card 40 COL";
    case 2: return "Color/Graphic Card 80 COL";
    default: return "Monochrome Card 80       ";
    }
}

// Index 19 of the text, column 35, is the '4' or '8' of 40 or 80 COL. A blank field reads as 3,
// monochrome.
uint8_t video_code_of_chars(uint8_t first, uint8_t at_35) {
    if (first == 'C') return at_35 == '8' ? 2 : 1;
    if (first == 'R') return 0;
    return 3;
}

const char* main_memory_text(uint16_t kb) {
    switch (kb) {
    case 256: return "256";
    case 512: return "512";
    case 640: return "640";
    default: return nullptr;
    }
}

// The results are sizes in KB: 0280h is 640, 0200h is 512, 0100h is 256.
std::optional<uint16_t> main_memory_of_char(uint8_t ch) {
    switch (ch) {
    case '6': return 0x0280;
    case '5': return 0x0200;
    case '2': return 0x0100;
    default: return std::nullopt;
    }
}

}  // namespace setup
