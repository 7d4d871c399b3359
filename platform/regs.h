// The register file of a software interrupt call: what the caller loads
// before the call and reads after it.
#pragma once
#include <cstdint>

namespace platform {

struct Regs {
    uint8_t al = 0, ah = 0, bl = 0, bh = 0, cl = 0, ch = 0, dl = 0, dh = 0;
    bool cf = false;  // carry flag after the call
    bool zf = false;  // zero flag after the call (INT 16h 01h and 11h)

    uint16_t ax() const { return uint16_t(ah << 8 | al); }
    uint16_t bx() const { return uint16_t(bh << 8 | bl); }
    uint16_t cx() const { return uint16_t(ch << 8 | cl); }
    uint16_t dx() const { return uint16_t(dh << 8 | dl); }
    void set_ax(uint16_t v) { ah = uint8_t(v >> 8); al = uint8_t(v); }
    void set_bx(uint16_t v) { bh = uint8_t(v >> 8); bl = uint8_t(v); }
    void set_cx(uint16_t v) { ch = uint8_t(v >> 8); cl = uint8_t(v); }
    void set_dx(uint16_t v) { dh = uint8_t(v >> 8); dl = uint8_t(v); }
};

}  // namespace platform
