#include "bootdisk/power_off.h"

#include "bootdisk/bios.h"
#include "bootdisk/console.h"

namespace bootdisk {

namespace {

inline void outw(uint16_t port, uint16_t v) { asm volatile("outw %0, %w1" : : "a"(v), "Nd"(port)); }
inline void outl(uint16_t port, uint32_t v) { asm volatile("outl %0, %w1" : : "a"(v), "Nd"(port)); }
inline uint32_t inl(uint16_t port) {
    uint32_t v;
    asm volatile("inl %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

// INT 1Ah B101h: a PCI BIOS ("PC" of "PCI " in DX) with configuration
// mechanism 1 (AL bit 0). An AT's BIOS has none.
bool pci_mechanism_1() {
    BiosRegs r;
    r.ax = 0xB101;
    bios<0x1A>(r);
    return !r.cf && r.ah() == 0 && r.dx == 0x4350 && (r.al() & 1);
}

constexpr uint16_t config_address = 0xCF8, config_data = 0xCFC;

uint32_t config_read(uint8_t device, uint8_t function, uint8_t reg) {
    outl(config_address, 0x80000000u | uint32_t(device) << 11 | uint32_t(function) << 8 | (reg & 0xFCu));
    return inl(config_data);
}

// The PIIX4's power management function (8086h:7113h, function 3): its
// I/O base in 40h, enabled by bit 0 of 80h. PM1a control is base + 4;
// SUS_EN (bit 13) with SUS_TYP 0 is the soft-off.
constexpr uint32_t piix4_pm_id = 0x71138086;
constexpr uint8_t pm_function = 3, pm_base_reg = 0x40, pm_misc_reg = 0x80;
constexpr uint16_t pm1a_control = 4, soft_off = 0x2000;

void acpi_soft_off() {
    if (!pci_mechanism_1()) return;
    for (uint8_t device = 0; device < 32; ++device) {
        if (config_read(device, pm_function, 0) != piix4_pm_id) continue;
        const uint16_t base = uint16_t(config_read(device, pm_function, pm_base_reg) & 0xFFC0);
        if (base != 0 && (config_read(device, pm_function, pm_misc_reg) & 1)) outw(uint16_t(base + pm1a_control), soft_off);
        return;
    }
}

}  // namespace

void power_off() {
    acpi_soft_off();
    // Still running: a PC without that power management.
    BiosRegs mode;
    mode.ax = 0x0003;
    bios<0x10>(mode);
    put_text("\r\n The PC may now be switched off.\r\n");
    for (;;) asm volatile("sti\n\thlt");
}

}  // namespace bootdisk
