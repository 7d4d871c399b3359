// CMOS field encodings and the configuration checksum.
#include <gtest/gtest.h>

#include <array>

#include "setup/cmos_encoding.h"

using namespace setup;

TEST(SetupEncoding, BcdShowsEachNibbleAsACharacter) {
    EXPECT_EQ(bcd_first_char(0x09), '0');
    EXPECT_EQ(bcd_second_char(0x09), '9');
    EXPECT_EQ(bcd_first_char(0x87), '8');
    EXPECT_EQ(bcd_second_char(0x87), '7');
    // A nibble above 9 shows as the character that follows '9'.
    EXPECT_EQ(bcd_second_char(0x0A), ':');
    EXPECT_EQ(bcd_first_char(0xF0), '?');
}

TEST(SetupEncoding, BcdReadBackFromTwoCells) {
    struct Case { char first, second; uint8_t bcd; };
    for (Case c : {Case{'1', '2', 0x12}, {'3', '1', 0x31}, {'1', '9', 0x19}, {'8', '7', 0x87},
                   {'2', '3', 0x23}, {'5', '9', 0x59}, {'0', '5', 0x05}, {'0', '0', 0x00}}) {
        EXPECT_EQ(bcd_of_chars(uint8_t(c.first), uint8_t(c.second)), c.bcd) << c.first << c.second;
    }
}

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

TEST(SetupEncoding, StoredFixedDiskTypes) {
    struct Case { uint8_t nibble, ext, type; };
    for (Case c : {Case{0, 0, 0}, {1, 0, 1}, {3, 0x20, 3}, {14, 0, 14}, {0xF, 0x20, 32},
                   {0xF, 0x05, 15}, {0xF, 0x30, 15}, {0xF, 0x00, 15}, {0xF, 0x10, 16},
                   {0xF, 0x2F, 47}, {0xF, 0x0F, 15}}) {
        EXPECT_EQ(stored_disk_type(c.nibble, c.ext), c.type) << int(c.nibble) << " " << int(c.ext);
    }
}

TEST(SetupEncoding, FixedDiskTypesStoredAndReadBack) {
    struct Case { uint8_t type, nibble, ext; };
    for (Case c : {Case{0, 0, 0}, {3, 3, 0}, {14, 14, 0}, {15, 0xF, 0}, {16, 0xF, 16},
                   {32, 0xF, 0x20}, {47, 0xF, 0x2F}}) {
        DiskTypeCode code = encode_disk_type(c.type);
        EXPECT_EQ(code.nibble, c.nibble) << int(c.type);
        EXPECT_EQ(code.ext_type, c.ext) << int(c.type);
        EXPECT_EQ(stored_disk_type(code.nibble, code.ext_type), c.type);
    }
}

TEST(SetupEncoding, VideoTextsAndCodes) {
    EXPECT_STREQ(video_text(0), "Reserved / EGA Card      ");
    EXPECT_STREQ(video_text(1), "Color/Graphic Card 40 COL");
    EXPECT_STREQ(video_text(2), "Color/Graphic Card 80 COL");
    EXPECT_STREQ(video_text(3), "Monochrome Card 80       ");
    for (uint8_t code = 0; code < 4; ++code) EXPECT_EQ(std::string(video_text(code)).size(), 25u);
    // As the form reads them back: the first character, then column 35.
    EXPECT_EQ(video_code_of_chars('C', '8'), 2);
    EXPECT_EQ(video_code_of_chars('C', '4'), 1);
    EXPECT_EQ(video_code_of_chars('R', ' '), 0);
    EXPECT_EQ(video_code_of_chars('M', '8'), 3);
    EXPECT_EQ(video_code_of_chars('M', ' '), 3);
    EXPECT_EQ(video_code_of_chars(' ', ' '), 3);
}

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

TEST(SetupEncoding, EquipmentByteRecordedInFourSteps) {
    // 0Ch with one diskette drive, a colour card in 80 columns and a coprocessor.
    uint8_t eq = 0x0C;
    eq = with_diskette_count(eq, 0);
    eq = with_video(eq, 2);
    eq = with_coprocessor(eq, true);
    eq = finished_equipment(eq);
    EXPECT_EQ(eq, 0x23);

    EXPECT_EQ(with_diskette_count(0x00, 1) & 0xC0, 0x40);
    EXPECT_EQ(with_diskette_count(0xFF, 0), 0x3F);
    EXPECT_EQ(with_video(0xFF, 0), 0xCF);
    EXPECT_EQ(with_video(0x00, 3), 0x30);
    EXPECT_EQ(with_coprocessor(0xFF, false), 0xFD);
    EXPECT_EQ(finished_equipment(0xFF), 0xF3);
    EXPECT_EQ(finished_equipment(0x00), 0x01);
}

TEST(SetupEncoding, ChecksumWorkedExample) {
    std::array<uint8_t, 30> regs{};
    regs[0x10 - 0x10] = 0x21;
    regs[0x12 - 0x10] = 0x20;
    regs[0x14 - 0x10] = 0x61;
    regs[0x15 - 0x10] = 0x80;
    regs[0x16 - 0x10] = 0x02;
    regs[0x18 - 0x10] = 0x01;
    EXPECT_EQ(config_checksum(regs), 0x0125);
    std::array<uint8_t, 30> full;
    full.fill(0xFF);
    EXPECT_EQ(config_checksum(full), 30 * 0xFF);
}
