// The 80287's temporary-real numbers (sign, 15-bit exponent, 64-bit
// significand with its integer bit) and the arithmetic the coprocessor
// does on them, in software, so the emulated unit gives the same bits on
// any host.
#pragma once
#include <cstdint>

namespace machine::ext {

enum class Class : uint8_t { zero, normal, infinity, nan };

struct Real {
    Class cls = Class::zero;
    bool sign = false;
    int32_t exp = 0;        // unbiased: value = mant * 2^(exp - 63)
    uint64_t mant = 0;      // bit 63 set for normal numbers
};

// Rounding control (control word bits 11-10) and precision control
// (bits 9-8) as the arithmetic needs them.
enum class Rounding : uint8_t { nearest = 0, down = 1, up = 2, chop = 3 };

struct Mode {
    Rounding rounding = Rounding::nearest;
    int precision_bits = 64;  // 24, 53 or 64
};

// Exceptions raised by one operation, in status-word bit positions.
struct Result {
    Real value;
    uint16_t exceptions = 0;
};

Real indefinite();  // the quiet NaN a masked invalid operation gives
Real infinity(bool sign);
Real from_int16(int16_t v);

Result add(const Real& a, const Real& b, Mode mode, bool affine);
Result sub(const Real& a, const Real& b, Mode mode, bool affine);
Result mul(const Real& a, const Real& b, Mode mode);
Result div(const Real& a, const Real& b, Mode mode);

enum class Order { greater, less, equal, unordered };
// a compared with b; a NaN or (projective closure) an infinity against
// anything but an infinity is unordered.
Order compare(const Real& a, const Real& b, bool affine);

// Rounded to a 16-bit integer; ok is false for NaN, infinity and results
// outside -32768..32767 (the caller raises the invalid operation).
struct IntResult {
    int16_t value = 0;
    bool ok = false;
    bool inexact = false;
};
IntResult to_int16(const Real& a, Rounding rounding);

}  // namespace machine::ext
