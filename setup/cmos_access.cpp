/*
 * Builds values from single CMOS reads: nibble 5 gives disk type 5 with no second read, nibble Fh
 * with 20 in the extended register gives 20.
 */
#include "setup/cmos_access.h"

#include "platform/encodings.h"

namespace setup {

uint16_t cmos_read_word(uint8_t high_reg, uint8_t low_reg) {
    uint16_t high = uint16_t(cmos_read(high_reg) << 8);
    return uint16_t(high | cmos_read(low_reg));
}

uint8_t read_disk_type(uint8_t nibble, uint8_t ext_reg) {
    nibble &= 0x0F;
    const bool extended = nibble == platform::cmos::extended_nibble;
    return platform::cmos::disk_type_of(nibble, extended ? cmos_read(ext_reg) : 0);
}

}  // namespace setup
