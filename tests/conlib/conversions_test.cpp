// Pure conversions of the library: typed lines to numbers, packed
// cylinder words.
#include <gtest/gtest.h>

#include <string>

#include "conlib/keyboard.h"
#include "conlib/queries.h"

namespace {

// A typed line and the 16-bit number expected from it, characters that are no digits included.
struct NumberCase {
    std::string typed;
    uint16_t value;
};

class ReadNumberConversion : public testing::TestWithParam<NumberCase> {};

// Each character counts as its code minus 30h, added to ten times what came before; nothing is
// rejected, so odd input has a defined value too.
TEST_P(ReadNumberConversion, GivesTheValue) {
    const NumberCase& c = GetParam();
    const auto* chars = reinterpret_cast<const uint8_t*>(c.typed.data());
    EXPECT_EQ(conlib::number_from_line(chars, uint8_t(c.typed.size())), c.value) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadNumberConversion,
                         testing::Values(NumberCase{"42", 42}, NumberCase{"7", 7}, NumberCase{"09", 9},
                                         NumberCase{"0", 0}, NumberCase{"00", 0}, NumberCase{"99", 99},
                                         NumberCase{"A", 17},           // 41h - 30h
                                         NumberCase{" ", 0xFFF0},       // below 30h wraps
                                         NumberCase{"/", 0xFFFF},
                                         NumberCase{"1 ", 0xFFFA},      // 10 - 16
                                         NumberCase{"~~", 0x035A},      // 78 x 10 + 78
                                         NumberCase{"", 0xFFFF}));      // Enter alone

// An empty line gives FFFFh, whose low byte is 255, above each of the limits below. The length of
// 0 goes with a null pointer, so the conversion must not read a character before it checks the
// length.
TEST(ReadNumberConversion, EnterAloneLiesOutsideEveryAcceptedRange) {
    const uint8_t low = uint8_t(conlib::number_from_line(nullptr, 0));
    EXPECT_GT(low, 4);    // menu 0-4
    EXPECT_GT(low, 62);   // interleave 1 to 62 at most
    EXPECT_GT(low, 15);   // head 0 to 15 at most
}

// The second case tells the two ways of multiplying apart: all 16 bits of FFFFh times 10, plus 1,
// would end in FFF7h instead of 09F7h.
TEST(ReadNumberConversion, MultipliesOnlyTheLowByte) {
    // "\x??" cases: a first character giving 100h + x keeps only x for the multiply.
    const uint8_t typed[2] = {0x30 + 25, 0x30};  // 25, then 0
    EXPECT_EQ(conlib::number_from_line(typed, 2), 250);
    const uint8_t wrap[2] = {0x2F, 0x31};  // FFFFh, low byte FFh x 10 = 09F6h, + 1
    EXPECT_EQ(conlib::number_from_line(wrap, 2), 0x09F7);
}

// Cylinder bits 0-7 go to the high byte, bits 8-9 to bits 7-6 of the low byte, above the sector.
// Cylinder 512 with sector 63 gives 00BFh: low bits 00h, then 80h | 3Fh. The sector is not masked,
// so it must stay at 63 or less.
uint16_t pack(unsigned cylinder, unsigned sector) {
    return uint16_t((cylinder & 0xFF) << 8 | (cylinder >> 2 & 0xC0) | sector);
}

// `highest` is the last cylinder number, counted from 0; `count_word` is the whole packed word
// expected, sector bits included.
struct PackCase {
    unsigned highest;
    unsigned sectors;
    uint16_t count_word;
};

class GeometryPacking : public testing::TestWithParam<PackCase> {};

// The count is one more than the highest number, but ten bits cannot hold 1024, so 1023 stays as
// it is. The sector bits must come through unchanged.
TEST_P(GeometryPacking, AddsOneToTheCylinderFieldUpTo1023) {
    const PackCase& c = GetParam();
    EXPECT_EQ(conlib::count_from_highest(pack(c.highest, c.sectors)), c.count_word);
}

INSTANTIATE_TEST_SUITE_P(Table, GeometryPacking,
                         testing::Values(PackCase{614, 17, pack(615, 17)},  // 6611h -> 6711h
                                         PackCase{255, 17, 0x0051},         // carry reaches bits 7-6
                                         PackCase{511, 63, pack(512, 63)},  // 01 -> 10 in bits 7-6
                                         PackCase{767, 25, pack(768, 25)},
                                         PackCase{1022, 17, pack(1023, 17)},
                                         PackCase{1023, 17, pack(1023, 17)},  // stays: no wrap to 0
                                         PackCase{1023, 63, 0xFFFF},
                                         PackCase{0, 0, pack(1, 0)}));

// Literal words, so these checks do not depend on `pack`. FF11h is cylinder 255: the low byte
// rolls over to 00h and the carry turns 11h into 51h, cylinder 256.
TEST(GeometryPacking, SpotValues) {
    EXPECT_EQ(conlib::count_from_highest(0x6611), 0x6711);
    EXPECT_EQ(conlib::count_from_highest(0xFF11), 0x0051);
    EXPECT_EQ(conlib::count_from_highest(0xFED1), 0xFFD1);
    EXPECT_EQ(conlib::count_from_highest(0xFFD1), 0xFFD1);
}

// The flag is set when the cylinder was already 0 and no step was possible; the word then comes
// back unchanged.
struct StepCase {
    uint16_t packed;
    uint16_t result;
    conlib::Flag flag;
};

class PreviousCylinder : public testing::TestWithParam<StepCase> {};

// A step down from a low byte of 00h has to borrow from bits 7-6: 0081h, cylinder 512, becomes
// FF41h, cylinder 511, still sector 1.
TEST_P(PreviousCylinder, StepsDownKeepingSectorBits) {
    const StepCase& c = GetParam();
    const conlib::StepResult r = conlib::previous_cylinder(c.packed);
    EXPECT_EQ(r.packed, c.result);
    EXPECT_EQ(r.flag, c.flag);
}

// 003Fh shows that the cylinder alone decides, not the whole word being zero; 0111h shows that
// arriving at cylinder 0 leaves the flag clear.
INSTANTIATE_TEST_SUITE_P(Table, PreviousCylinder,
                         testing::Values(StepCase{0x0041, 0xFF01, conlib::Flag::clear},  // 256 -> 255
                                         StepCase{0x0000, 0x0000, conlib::Flag::set},
                                         StepCase{0x003F, 0x003F, conlib::Flag::set},    // cylinder 0, sector 63
                                         StepCase{0x0111, 0x0011, conlib::Flag::clear},  // 1 -> 0
                                         StepCase{0x0081, 0xFF41, conlib::Flag::clear},  // 512 -> 511
                                         StepCase{0xFFC5, 0xFEC5, conlib::Flag::clear},  // 1023 -> 1022
                                         StepCase{0x00C0, 0xFF80, conlib::Flag::clear},  // 768 -> 767
                                         StepCase{0x6711, 0x6611, conlib::Flag::clear}));

}  // namespace
