// Machine and fixed-disk queries.
#include "conlib/queries.h"

#include "platform/bios.h"
#include "platform/ports.h"

namespace conlib {

namespace {

constexpr uint8_t cmos_disk_types = 0x12;

uint8_t read_cmos(uint8_t reg) {
    platform::port_out(0x70, reg);
    platform::io_delay();
    return platform::port_in(0x71);
}

}  // namespace

uint8_t get_machine_model() {
    const uint8_t model = platform::read_far_byte(0xF000, 0xFFFE);
    return model == 0xFB ? model_xt : model;  // every XT reads FEh
}

uint16_t count_from_highest(uint16_t packed) {
    uint8_t high = uint8_t(packed >> 8);
    uint8_t low = uint8_t(packed);
    high = uint8_t(high + 1);
    if (high == 0) low = uint8_t((low & 0x3F) | ((low + 0x40) & 0xC0));  // carry into bits 7-6
    return uint16_t(high << 8 | low);
}

DriveGeometry get_drive_geometry(uint8_t drive) {
    platform::Regs r;
    r.ah = 0x08;
    r.dl = drive;
    platform::int13(r);
    return {count_from_highest(r.cx()), r.dh, drive, Flag::clear};
}

Flag drive_installed(uint8_t drive) {
    const bool second = (drive & 1) != 0;
    if (get_machine_model() != model_xt) {
        const uint8_t types = read_cmos(cmos_disk_types);
        if (types == 0) return Flag::set;
        const uint8_t type = second ? (types & 0x0F) : (types >> 4);
        return type != 0 ? Flag::clear : Flag::set;
    }
    platform::Regs r;
    r.ah = 0x08;
    r.dl = drive;
    platform::int13(r);
    const uint8_t drives = r.dl;
    if (drives == 0) return Flag::set;
    if (drives == 2) return Flag::clear;
    return second ? Flag::set : Flag::clear;
}

StepResult previous_cylinder(uint16_t packed) {
    const uint16_t sector_bits = packed & 0x3F;
    uint16_t cylinder = uint16_t((packed >> 8) | ((packed & 0xC0) << 2));
    if (cylinder == 0) return {sector_bits, Flag::set};
    --cylinder;
    return {uint16_t((cylinder & 0xFF) << 8 | (cylinder >> 2 & 0xC0) | sector_bits), Flag::clear};
}

}  // namespace conlib
