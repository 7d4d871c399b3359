// The menu's last entry: the PC switched off.
#pragma once

namespace bootdisk {

// The soft-off of a PIIX4's power management where the BIOS set it up (the
// i440FX PCs of QEMU and Bochs); where that does not end the machine, the
// screen says the PC may be switched off, and the PC waits (Ctrl-Alt-Del
// still restarts it).
[[noreturn]] void power_off();

}  // namespace bootdisk
