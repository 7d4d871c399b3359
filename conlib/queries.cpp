// Machine and fixed-disk queries.
#include "conlib/queries.h"

#include "conlib/cmos.h"
#include "platform/bios.h"
#include "platform/encodings.h"

namespace conlib {

uint8_t get_machine_model() {
    const uint8_t model = platform::read_far_byte(0xF000, 0xFFFE);
    return model == 0xFB ? model_xt : model;  // every XT reads FEh
}

// Where the 10-bit field would wrap to 0 (a BIOS that reports 1023 as the
// highest), it stays at 1023: a wrapped count would make the drive one of
// a single cylinder.
uint16_t count_from_highest(uint16_t packed) {
    using namespace platform::disk;
    const uint16_t highest = cylinder_of(packed);
    const uint16_t count = highest == max_cylinder ? highest : uint16_t(highest + 1);
    return uint16_t(pack_cylinder(count) | sector_of(packed));
}

DriveGeometry get_drive_geometry(uint8_t drive) {
    platform::Regs r;
    r.ah = 0x08;
    r.dl = drive;
    platform::int13(r);
    return {count_from_highest(r.cx()), r.dh, drive, Flag::clear};
}

Flag drive_installed(uint8_t drive) {
    // Bit 0 picks the drive: 80h is the first, 81h the second.
    const bool second = (drive & 1) != 0;
    // Models other than the XT are judged by the drive types in one CMOS byte, a nibble per drive,
    // where 0 means none.
    if (get_machine_model() != model_xt) {
        const uint8_t types = cmos_read(platform::cmos::fixed_disks);
        if (types == 0) return Flag::set;
        const uint8_t type = platform::cmos::disk_nibble(types, second ? 1 : 0);
        return type != 0 ? Flag::clear : Flag::set;
    }
    platform::Regs r;
    r.ah = 0x08;
    r.dl = drive;
    platform::int13(r);
    const uint8_t drives = r.dl;
    if (drives == 0) return Flag::set;
    if (drives == 2) return Flag::clear;
    // With a count of 1, drive 80h gives clear and 81h gives set.
    return second ? Flag::set : Flag::clear;
}

StepResult previous_cylinder(uint16_t packed) {
    using namespace platform::disk;
    const uint16_t sector_bits = sector_of(packed);
    const uint16_t cylinder = cylinder_of(packed);
    // Cylinder 0 comes back as it was with the flag set, so the step never wraps to 1023.
    if (cylinder == 0) return {sector_bits, Flag::set};
    return {uint16_t(pack_cylinder(uint16_t(cylinder - 1)) | sector_bits), Flag::clear};
}

}  // namespace conlib
