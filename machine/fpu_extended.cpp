/*
 * Does the coprocessor's arithmetic on Real values in plain integer operations, with no state
 * between calls: the rounding mode and the infinity closure come in as arguments, and raised
 * exceptions go back as flags in the Result. Add, mul and div first settle NaN, infinity and zero,
 * then form a 128-bit integer with a power of two. That pair goes to round_pack, the one place
 * where arithmetic results are normalised, rounded and checked for range. The conversion to 16
 * bits shares only the rounding decision, and reports failure through its ok field instead of
 * flags.
 */
#include "machine/fpu_extended.h"

namespace machine::ext {

namespace {

using u128 = unsigned __int128;

// EmulatedFpu::raise ORs these straight into the status word and tests them against the control
// word's masks, so the values must stay at the status-word bit positions.
constexpr uint16_t invalid = 0x01;
constexpr uint16_t zero_divide = 0x04;
constexpr uint16_t overflow = 0x08;
constexpr uint16_t underflow = 0x10;
constexpr uint16_t precision = 0x20;

constexpr int32_t max_exp = 16383;   // biased 32766
constexpr int32_t min_exp = -16382;  // biased 1

Real zero(bool sign) { return Real{Class::zero, sign, 0, 0}; }

Real largest(bool sign, int bits) {
    // The 64-bit case is separate because shifting a uint64_t by 64 is undefined. With 24 bits the
    // significand is FFFFFF0000000000h.
    uint64_t mant = bits == 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1) << (64 - bits);
    return Real{Class::normal, sign, max_exp, mant};
}

// The argument must not be zero, since __builtin_clzll(0) is undefined; round_pack returns early
// for that case.
int leading_zeros(u128 w) {
    uint64_t hi = uint64_t(w >> 64);
    if (hi) return __builtin_clzll(hi);
    return 64 + __builtin_clzll(uint64_t(w));
}

// A width of 128 does occur, from to_int16 with exponent -1, and a shift by 128 would be
// undefined.
u128 low_mask(int bits) { return bits >= 128 ? ~u128(0) : (u128(1) << bits) - 1; }

// Decides whether the magnitude grows by one unit, so rounding down does so for negative values
// and rounding up for positive ones. Callers ask only when the discarded part is nonzero;
// otherwise exact values would be moved by the directed modes.
bool round_up(Rounding rounding, bool sign, u128 lower, u128 half, bool odd) {
    switch (rounding) {
    case Rounding::nearest: return lower > half || (lower == half && odd);
    case Rounding::down: return sign;
    case Rounding::up: return !sign;
    case Rounding::chop: return false;
    }
    return false;
}

// value = w * 2^e0, rounded to the precision and range of the unit.
// Results too small for a normal number become zero (the unit under test
// never reaches them; denormals are not produced).
Result round_pack(bool sign, u128 w, int64_t e0, Mode mode) {
    Result r;
    if (w == 0) {
        r.value = zero(sign);
        return r;
    }
    int shift = leading_zeros(w);
    w <<= shift;
    // With the leading one now at bit 127 the value is w * 2^(e0 - shift), which makes its
    // unbiased exponent e0 - shift + 127.
    int64_t exp = e0 - shift + 127;
    int bits = mode.precision_bits;
    int drop = 128 - bits;
    u128 lower = w & low_mask(drop);
    u128 top = w >> drop;
    if (lower) {
        r.exceptions |= precision;
        if (round_up(mode.rounding, sign, lower, u128(1) << (drop - 1), top & 1)) {
            top += 1;
            // A significand of all ones carries out to 2^bits; halving it loses nothing and the
            // exponent takes the factor of two.
            if (top >> bits) {
                top >>= 1;
                exp += 1;
            }
        }
    }
    // Tested after rounding, because the carry above can itself push the exponent out of range.
    if (exp > max_exp) {
        r.exceptions |= overflow | precision;
        bool to_infinity = mode.rounding == Rounding::nearest || (mode.rounding == Rounding::up && !sign) ||
                           (mode.rounding == Rounding::down && sign);
        r.value = to_infinity ? infinity(sign) : largest(sign, bits);
        return r;
    }
    if (exp < min_exp) {
        r.exceptions |= underflow | precision;
        r.value = zero(sign);
        return r;
    }
    r.value = Real{Class::normal, sign, int32_t(exp), uint64_t(top) << (64 - bits)};
    return r;
}

// A finite operand as it stands, rounded to the current precision.
Result pass(const Real& a, Mode mode) {
    if (a.cls != Class::normal) return Result{a, 0};
    return round_pack(a.sign, u128(a.mant) << 64, int64_t(a.exp) - 127, mode);
}

bool magnitude_less(const Real& a, const Real& b) {
    if (a.cls == Class::zero) return b.cls != Class::zero;
    if (b.cls == Class::zero) return false;
    if (a.exp != b.exp) return a.exp < b.exp;
    return a.mant < b.mant;
}

Result invalid_result() { return Result{indefinite(), invalid}; }

}  // namespace

Real indefinite() { return Real{Class::nan, true, max_exp + 1, uint64_t(0xC000000000000000)}; }
Real infinity(bool sign) { return Real{Class::infinity, sign, max_exp + 1, uint64_t(1) << 63}; }

Real from_int16(int16_t v) {
    if (v == 0) return zero(false);
    bool sign = v < 0;
    // Negated in 32 bits, so -32768 gives 32768. For 5 the shift is 61, the exponent 2 and the
    // significand 5 << 61.
    uint64_t mag = sign ? uint64_t(-int32_t(v)) : uint64_t(v);
    int shift = __builtin_clzll(mag);
    return Real{Class::normal, sign, 63 - shift, mag << shift};
}

Result add(const Real& a, const Real& b, Mode mode, bool affine) {
    if (a.cls == Class::nan) return Result{a, 0};
    if (b.cls == Class::nan) return Result{b, 0};
    if (a.cls == Class::infinity && b.cls == Class::infinity) {
        // Projective closure has one unsigned infinity: its sum is undefined.
        if (!affine || a.sign != b.sign) return invalid_result();
        return Result{a, 0};
    }
    if (a.cls == Class::infinity) return Result{a, 0};
    if (b.cls == Class::infinity) return Result{b, 0};
    if (a.cls == Class::zero && b.cls == Class::zero) {
        bool sign = a.sign == b.sign ? a.sign : mode.rounding == Rounding::down;
        return Result{zero(sign), 0};
    }
    // The other operand still goes through rounding: at 24-bit precision, adding zero to a 64-bit
    // significand can change it and raise precision.
    if (a.cls == Class::zero) return pass(b, mode);
    if (b.cls == Class::zero) return pass(a, mode);

    // Ordering by magnitude keeps wb - ws from wrapping below zero and gives the result the sign
    // of the larger operand.
    const Real& big = magnitude_less(a, b) ? b : a;
    const Real& small = magnitude_less(a, b) ? a : b;
    // Two bits of headroom above the significands, 62 guard bits below.
    u128 wb = u128(big.mant) << 62;
    u128 ws = u128(small.mant) << 62;
    int64_t d = int64_t(big.exp) - small.exp;
    // ws is below 2^126, so nothing but a sticky bit would remain, and a shift by 128 or more
    // would be undefined.
    if (d >= 127) {
        ws = 1;
    } else if (d > 0) {
        bool lost = (ws & low_mask(int(d))) != 0;
        ws >>= d;
        // The low 62 bits of ws start as zeros, so bits are lost only when d exceeds 62. A
        // subtraction then cancels at most one leading bit, and the sticky bit stays far below the
        // rounding position.
        if (lost) ws |= 1;
    }
    int64_t e0 = int64_t(big.exp) - 125;
    if (big.sign == small.sign) return round_pack(big.sign, wb + ws, e0, mode);
    u128 w = wb - ws;
    if (w == 0) return Result{zero(mode.rounding == Rounding::down), 0};
    return round_pack(big.sign, w, e0, mode);
}

Result sub(const Real& a, const Real& b, Mode mode, bool affine) {
    Real negated = b;
    // A NaN keeps its sign, so add passes it on unchanged.
    if (b.cls != Class::nan) negated.sign = !b.sign;
    return add(a, negated, mode, affine);
}

Result mul(const Real& a, const Real& b, Mode mode) {
    if (a.cls == Class::nan) return Result{a, 0};
    if (b.cls == Class::nan) return Result{b, 0};
    bool sign = a.sign != b.sign;
    if (a.cls == Class::infinity || b.cls == Class::infinity) {
        if (a.cls == Class::zero || b.cls == Class::zero) return invalid_result();
        return Result{infinity(sign), 0};
    }
    if (a.cls == Class::zero || b.cls == Class::zero) return Result{zero(sign), 0};
    u128 w = u128(a.mant) * b.mant;
    // Each significand carries a scale of 2^(exp - 63), hence the 126. The product of two 64-bit
    // numbers fits 128 bits exactly, so round_pack does the only rounding.
    return round_pack(sign, w, int64_t(a.exp) + b.exp - 126, mode);
}

Result div(const Real& a, const Real& b, Mode mode) {
    if (a.cls == Class::nan) return Result{a, 0};
    if (b.cls == Class::nan) return Result{b, 0};
    bool sign = a.sign != b.sign;
    if (a.cls == Class::infinity) {
        if (b.cls == Class::infinity) return invalid_result();
        return Result{infinity(sign), 0};
    }
    if (b.cls == Class::infinity) return Result{zero(sign), 0};
    // An infinite dividend has already returned, so only a finite nonzero number over zero raises
    // zero_divide.
    if (b.cls == Class::zero) {
        if (a.cls == Class::zero) return invalid_result();
        return Result{infinity(sign), zero_divide};
    }
    if (a.cls == Class::zero) return Result{zero(sign), 0};
    // 67 quotient bits by long division, the remainder kept as a sticky bit.
    u128 rem = a.mant;
    u128 q = 0;
    // Before each step rem is below twice b.mant, so one subtraction is enough. The first bit is
    // the integer part and is 0 when a.mant < b.mant, as in 1/3; 66 significant bits are still
    // left, enough for 64 and a guard bit.
    for (int i = 0; i < 67; ++i) {
        q <<= 1;
        if (rem >= b.mant) {
            rem -= b.mant;
            q |= 1;
        }
        rem <<= 1;
    }
    u128 w = (q << 1) | (rem != 0 ? 1 : 0);
    return round_pack(sign, w, int64_t(a.exp) - b.exp - 67, mode);
}

Order compare(const Real& a, const Real& b, bool affine) {
    if (a.cls == Class::nan || b.cls == Class::nan) return Order::unordered;
    bool a_inf = a.cls == Class::infinity, b_inf = b.cls == Class::infinity;
    // Projective infinities compare equal whatever their signs.
    if (!affine && (a_inf || b_inf)) return a_inf && b_inf ? Order::equal : Order::unordered;
    if (a.cls == Class::zero && b.cls == Class::zero) return Order::equal;
    // Signed comparison: a negative operand (zero excluded) is below any
    // positive one.
    bool a_neg = a.sign && a.cls != Class::zero;
    bool b_neg = b.sign && b.cls != Class::zero;
    if (a_neg != b_neg) return a_neg ? Order::less : Order::greater;
    auto mag_less = [](const Real& x, const Real& y) {
        if (x.cls == Class::infinity) return false;
        if (y.cls == Class::infinity) return true;
        return magnitude_less(x, y);
    };
    bool less = mag_less(a, b), more = mag_less(b, a);
    if (!less && !more) return Order::equal;
    // Both signs agree here, and for negative operands the order of magnitudes is reversed: -2
    // against -3 has less true and a_neg true, giving greater.
    return (less != a_neg) ? Order::less : Order::greater;
}

IntResult to_int16(const Real& a, Rounding rounding) {
    IntResult r;
    if (a.cls == Class::nan || a.cls == Class::infinity) return r;
    if (a.cls == Class::zero) {
        r.ok = true;
        return r;
    }
    // Exponent 15 is let through because -32768 has it; the range check after rounding sorts out
    // the rest.
    if (a.exp >= 16) return r;
    uint32_t magnitude = 0;
    if (a.exp < -1) {
        // Below a half: only a directed rounding away from zero gives 1.
        r.inexact = true;
        if ((rounding == Rounding::up && !a.sign) || (rounding == Rounding::down && a.sign)) magnitude = 1;
    } else {
        int shift = 63 - a.exp + 64;  // 65..128 for exponents 15..-1
        u128 w = u128(a.mant) << 64;
        u128 whole = shift >= 128 ? 0 : w >> shift;
        u128 fraction = w & low_mask(shift);
        magnitude = uint32_t(whole);
        if (fraction) {
            r.inexact = true;
            // 2.5 has shift 126, whole 2 and a fraction of exactly half, so nearest keeps the even
            // 2, while 3.5 becomes 4.
            if (round_up(rounding, a.sign, fraction, u128(1) << (shift - 1), whole & 1)) magnitude += 1;
        }
    }
    int32_t value = a.sign ? -int32_t(magnitude) : int32_t(magnitude);
    // Rounding can leave the range: 32767.5 to nearest becomes 32768 and is refused, while
    // -32768.5 becomes -32768 and fits. The fresh result also drops inexact.
    if (value < -32768 || value > 32767) return IntResult{};
    r.value = int16_t(value);
    r.ok = true;
    return r;
}

}  // namespace machine::ext
