// The CMOS fields as the form shows and reads them.
#include <gtest/gtest.h>

#include "setup/cmos_encoding.h"

using namespace setup;

// Each nibble is added to '0' with no correction above 9, so 0Ah gives 3Ah, the colon, and 0Fh
// gives 3Fh, the question mark.
TEST(SetupEncoding, BcdShowsEachNibbleAsACharacter) {
    EXPECT_EQ(bcd_first_char(0x09), '0');
    EXPECT_EQ(bcd_second_char(0x09), '9');
    EXPECT_EQ(bcd_first_char(0x87), '8');
    EXPECT_EQ(bcd_second_char(0x87), '7');
    // A nibble above 9 shows as the character that follows '9'.
    EXPECT_EQ(bcd_second_char(0x0A), ':');
    EXPECT_EQ(bcd_first_char(0xF0), '?');
}

// The reverse way: '8' and '7' (38h and 37h) give 87h.
TEST(SetupEncoding, BcdReadBackFromTwoCells) {
    struct Case { char first, second; uint8_t bcd; };
    for (Case c : {Case{'1', '2', 0x12}, {'3', '1', 0x31}, {'1', '9', 0x19}, {'8', '7', 0x87},
                   {'2', '3', 0x23}, {'5', '9', 0x59}, {'0', '5', 0x05}, {'0', '0', 0x00}}) {
        EXPECT_EQ(bcd_of_chars(uint8_t(c.first), uint8_t(c.second)), c.bcd) << c.first << c.second;
    }
}

// Codes 3 to 15 have no text and give a null pointer, which a caller must check for. The code is
// read back from the second character, since "2D " and "2HD" both begin with 2; a character not
// known counts as 0, not installed.
TEST(SetupEncoding, DisketteTextsAndCodes) {
    EXPECT_STREQ(diskette_text(0), "***");
    EXPECT_STREQ(diskette_text(1), "2D ");
    EXPECT_STREQ(diskette_text(2), "2HD");
    for (uint8_t code = 3; code < 16; ++code) EXPECT_EQ(diskette_text(code), nullptr) << int(code);
    EXPECT_EQ(diskette_code_of_char('*'), 0);
    EXPECT_EQ(diskette_code_of_char('D'), 1);
    EXPECT_EQ(diskette_code_of_char('H'), 2);
    EXPECT_EQ(diskette_code_of_char(' '), 0);
    EXPECT_EQ(diskette_code_of_char('x'), 0);
}

TEST(SetupEncoding, VideoTextsAndCodes) {
    EXPECT_STREQ(video_text(0), "Reserved / EGA Card      ");
    EXPECT_STREQ(video_text(1), "Color/Graphic Card 40 COL");
    EXPECT_STREQ(video_text(2), "Color/Graphic Card 80 COL");
    EXPECT_STREQ(video_text(3), "Monochrome Card 80       ");
    // Equal widths let one text fully cover another when the choice changes.
    for (uint8_t code = 0; code < 4; ++code) EXPECT_EQ(std::string(video_text(code)).size(), 25u);
    // As the form reads them back: the first character, then column 35.
    EXPECT_EQ(video_code_of_chars('C', '8'), 2);
    EXPECT_EQ(video_code_of_chars('C', '4'), 1);
    EXPECT_EQ(video_code_of_chars('R', ' '), 0);
    EXPECT_EQ(video_code_of_chars('M', '8'), 3);
    EXPECT_EQ(video_code_of_chars('M', ' '), 3);
    EXPECT_EQ(video_code_of_chars(' ', ' '), 3);
}

// Sizes are in K, so 0280h is 640. The first digit is enough to tell the three apart; 027Fh (639)
// has no text, and a blank gives no value.
TEST(SetupEncoding, MainMemorySizes) {
    EXPECT_STREQ(main_memory_text(0x0100), "256");
    EXPECT_STREQ(main_memory_text(0x0200), "512");
    EXPECT_STREQ(main_memory_text(0x0280), "640");
    EXPECT_EQ(main_memory_text(0x027F), nullptr);
    EXPECT_EQ(main_memory_text(0), nullptr);
    EXPECT_EQ(main_memory_of_char('6'), 0x0280);
    EXPECT_EQ(main_memory_of_char('5'), 0x0200);
    EXPECT_EQ(main_memory_of_char('2'), 0x0100);
    EXPECT_EQ(main_memory_of_char(' '), std::nullopt);
}
