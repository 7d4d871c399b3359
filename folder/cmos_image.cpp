/*
 * Translates between CMOS register bytes and the values the folder code works with: diskette and
 * video names, fixed-disk types and the configuration checksum. Field packing is left to the
 * platform helpers, while the standard geometries are kept here. Setters change the image in
 * place, so store_checksum has to run after the last change to the summed registers.
 */
#include "folder/cmos_image.h"

namespace folder::cmos {

namespace reg = platform::cmos;

namespace {
// Keep the numbers ascending, since disk_type_for returns the first match: 615 cylinders with 4
// heads is both type 2 and type 6, and gives 2. Number 15 has no entry, so looking it up gives
// nullopt.
constexpr DiskType disk_types[] = {
    {1, 306, 4},  {2, 615, 4},  {3, 615, 6},  {4, 940, 8},  {5, 940, 6},  {6, 615, 4},
    {7, 462, 8},  {8, 733, 5},  {9, 900, 15}, {10, 820, 3}, {11, 855, 5}, {12, 855, 7},
    {13, 306, 8}, {14, 733, 7}, {16, 612, 4}, {17, 977, 5}, {18, 977, 7}, {19, 1024, 7},
    {20, 733, 5}, {21, 733, 7}, {22, 733, 5}, {23, 306, 4},
};
}  // namespace

std::string_view diskette_name(uint8_t code) {
    switch (code) {
    case reg::diskette_none: return "none";
    case reg::diskette_2d: return "2D";
    case reg::diskette_2hd: return "2HD";
    default: return {};
    }
}

std::span<const DiskType> standard_disk_types() { return disk_types; }

std::optional<DiskType> standard_disk_type(int number) {
    for (const DiskType& t : disk_types)
        if (t.number == number) return t;
    return std::nullopt;
}

int disk_type_for(uint16_t cylinders, uint8_t heads, uint8_t sectors) {
    if (sectors == 17)
        for (const DiskType& t : disk_types)  // ascending: the first is the lowest
            if (t.cylinders == cylinders && t.heads == heads) return t.number;
    return reg::user_disk_type;
}

int fixed_disk_type(const Image& r, int drive) {
    return reg::disk_type_of(reg::disk_nibble(r[reg::fixed_disks], drive), r[reg::ext_type_register(drive)]);
}

void set_fixed_disk_type(Image& r, int drive, int type) {
    const reg::DiskTypeCode code = reg::encode_disk_type(uint8_t(type));
    r[reg::ext_type_register(drive)] = code.ext_type;
    // Both drives share this register, so the nibble is merged into its present value and the
    // other drive keeps its type.
    r[reg::fixed_disks] = reg::with_disk_nibble(r[reg::fixed_disks], drive, code.nibble);
}

std::string_view video_name(uint8_t code) {
    switch (code & 3) {
    case reg::video_ega: return "reserved or EGA card";
    case reg::video_color40: return "colour/graphics card, 40 columns";
    case reg::video_color80: return "colour/graphics card, 80 columns";
    default: return "monochrome card, 80 columns";
    }
}

uint16_t checksum(const Image& r) { return reg::config_checksum(r.data() + reg::checksum_first); }

void store_checksum(Image& r) {
    // The two bytes written lie outside the summed range, so storing them does not alter the sum.
    // A sum of 1234h puts 12h in the high register and 34h in the low one.
    uint16_t sum = checksum(r);
    r[reg::checksum_high] = uint8_t(sum >> 8);
    r[reg::checksum_low] = uint8_t(sum);
}

}  // namespace folder::cmos
