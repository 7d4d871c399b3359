/*
 * Turns a machine configuration, its CMOS registers, the emulator files and a clock into what
 * starts QEMU or Bochs on the boot diskette. The PC itself comes from qemu_args or bochs_config,
 * and the display, COM1 and other run settings are appended. QEMU takes everything on its command
 * line. Bochs reads a file, so bochs_boot_config's text must be stored at the path given to
 * bochs_boot_command before that command runs.
 */
#include "tools/pcmachine/emulators/boot_emulators.h"

namespace pcmachine {

std::vector<std::string> qemu_boot_command(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                                           const EmulatorFiles& files, std::chrono::sys_seconds clock,
                                           bool headless, const std::string& serial_device) {
    std::vector<std::string> argv = {qemu_program};
    for (const std::string& a : qemu_args(c, cmos, files, clock)) argv.push_back(a);
    // A headless run ignores `serial_device`, as COM1 is then tied to the process's own input and
    // output.
    if (headless)
        argv.insert(argv.end(), {"-display", "none", "-monitor", "none", "-serial", "stdio"});
    else
        argv.insert(argv.end(), {"-display", "curses", "-monitor", "none", "-serial",
                                 serial_device.empty() ? "none" : serial_device});
    return argv;
}

std::string bochs_boot_config(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                              const EmulatorFiles& files, std::chrono::sys_seconds clock,
                              const std::string& serial_device, const std::filesystem::path& log, BochsBios bios) {
    std::string s = bochs_config(c, cmos, files, clock);
    if (bios == BochsBios::seabios) {
        // SeaBIOS finds the video BIOS only on a PCI card.
        s += "romimage: file=/usr/share/seabios/bios.bin\n";
        s += "pci: enabled=1, chipset=i440fx, slot1=pcivga\n";
        s += "vga: extension=vbe\n";
    }
    s += "cpu: model=pentium\n";
    s += "display_library: term\n";
    // With "/dev/pts/3" this gives "com1: enabled=1, mode=term, dev=/dev/pts/3".
    s += serial_device.empty() ? "com1: enabled=0\n" : "com1: enabled=1, mode=term, dev=" + serial_device + "\n";
    s += "speaker: enabled=0\n";
    s += "log: \"" + log.string() + "\"\n";
    s += "panic: action=fatal\nerror: action=report\ninfo: action=ignore\n";
    return s;
}

std::vector<std::string> bochs_boot_command(const std::filesystem::path& config, const std::filesystem::path& commands) {
    // `env` sets TZ for Bochs alone, leaving our own time zone as it is.
    return {"env", std::string("TZ=") + bochs_time_zone, "bochs", "-q", "-f", config.string(), "-rc", commands.string()};
}

}  // namespace pcmachine
