#include "tools/pcmachine/emulators/emulator_args.h"

#include <cctype>
#include <cstdio>

#include "folder/cmos_image.h"
#include "folder/folder.h"
#include "machine/clock.h"

namespace fs = std::filesystem;

namespace pcmachine {

namespace {

using namespace folder::cmos;
using namespace platform::cmos;

// Whole megabytes for the first megabyte plus the CMOS's extended memory;
// at least 2, which both BIOSes need for their own tables.
unsigned memory_mb(const Image& cmos) {
    unsigned kb = 1024 + word(cmos, ext_low);
    unsigned mb = (kb + 1023) / 1024;
    return mb < 2 ? 2 : mb;
}

std::string geometry_text(const machine::DriveSpec& d, const char* cyl, const char* heads, const char* secs) {
    return std::string(cyl) + "=" + std::to_string(d.cylinders) + "," + heads + "=" + std::to_string(int(d.heads)) +
           "," + secs + "=" + std::to_string(int(d.sectors));
}

// QEMU splits option values at commas; a comma in a value is doubled.
std::string qemu_value(const fs::path& p) {
    std::string s;
    for (char ch : p.string()) {
        s += ch;
        if (ch == ',') s += ',';
    }
    return s;
}

// A bochsrc value in double quotes: it can hold neither a quote nor a
// line break, and Bochs would expand a "$NAME" in it.
std::string bochs_value(const fs::path& p) {
    const std::string s = p.string();
    for (unsigned char ch : s)
        if (ch == '"' || ch == '$' || ch < 0x20 || ch == 0x7F)
            throw machine::LoadError{machine::LoadError::bad_config, p,
                                     "cannot be named in a Bochs config (a double quote, a $ or a control character)"};
    return "\"" + s + "\"";
}

std::string ctime_text(std::chrono::sys_seconds t) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    machine::ClockTime c = machine::split_time(t);
    char b[64];
    std::snprintf(b, sizeof b, "%s %s %2d %02d:%02d:%02d %d", days[(c.weekday + 6) % 7], months[c.month - 1], c.day,
                  c.hours, c.minutes, c.seconds, c.century * 100 + c.year);
    return b;
}

std::string iso_text(std::chrono::sys_seconds t) {
    machine::ClockTime c = machine::split_time(t);
    char b[64];
    std::snprintf(b, sizeof b, "%d-%02d-%02dT%02d:%02d:%02d", c.century * 100 + c.year, c.month, c.day, c.hours,
                  c.minutes, c.seconds);
    return b;
}

// Registers of the user-defined type (47) of drive C, and D's 9 later.
constexpr uint8_t user_cylinders = 0x1B, user_heads = 0x1D, user_precomp = 0x1E, user_control = 0x20,
                  user_landing = 0x21, user_sectors = 0x23, user_next_drive = 0x09;

void set_user_type(Image& r, int drive, const machine::DriveSpec& d) {
    const uint8_t at = drive == 0 ? 0 : user_next_drive;
    set_fixed_disk_type(r, drive, user_disk_type);
    set_word(r, uint8_t(user_cylinders + at), d.cylinders);
    r[user_heads + at] = d.heads;
    set_word(r, uint8_t(user_precomp + at), 0xFFFF);  // no write precompensation
    r[user_control + at] = d.heads > 8 ? 0x08 : 0x00;
    set_word(r, uint8_t(user_landing + at), d.cylinders);
    r[user_sectors + at] = d.sectors;
}

// Bochs's BIOS stops on a drive whose type nibble is Fh without type 47
// in the extended register, and on a drive D nibble other than 0 and Fh;
// it takes drive C's nibbles 0-14 as they are (the geometry it uses comes
// from its config either way). A drive of nibble Fh is given type 47 with
// its own geometry whatever its extended register held.
bool kept_for_bochs(int drive, uint8_t nibble) {
    return nibble != extended_nibble && (drive == 0 || nibble == 0);
}

// Bochs keeps its boot order in 3Dh (first device in bits 3-0, second in
// 7-4) and a third in bits 7-4 of 38h: 1 diskette, 2 fixed disk.
constexpr uint8_t boot_order = 0x3D, boot_order_third = 0x38;
constexpr uint8_t boot_diskette = 1, boot_fixed_disk = 2;
constexpr uint8_t diskette_1440k = 4;

}  // namespace

EmulatorFiles folder_files(const machine::MachineConfig& c) {
    EmulatorFiles f;
    for (int i = 0; i < 2; ++i)
        if (c.disks[i]) f.drive_images[i] = c.disks[i]->image;
    f.printer_output = c.printer_output;
    f.bochs_printer_output = folder::bochs_printer_file(c);
    f.bochs_cmos = folder::bochs_cmos_file(c);
    return f;
}

std::chrono::sys_seconds folder_clock(const machine::MachineConfig& c) {
    if (c.fixed_clock) return *c.fixed_clock;
    return machine::host_local_time() + std::chrono::seconds{machine::load_clock_offset(c.clock_offset_file)};
}

std::vector<std::string> qemu_args(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                                   const EmulatorFiles& files, std::chrono::sys_seconds clock) {
    std::vector<std::string> a = {"-machine", "pc", "-m", std::to_string(memory_mb(cmos))};
    for (int i = 0; i < 2; ++i) {
        if (!c.disks[i] || files.drive_images[i].empty()) continue;
        const std::string id = i == 0 ? "hdc" : "hdd";
        a.insert(a.end(), {"-drive", "if=none,id=" + id + ",format=raw,file=" + qemu_value(files.drive_images[i]),
                           "-device",
                           "ide-hd,drive=" + id + ",bus=ide.0,unit=" + std::to_string(i) + "," +
                               geometry_text(*c.disks[i], "cyls", "heads", "secs") + ",bios-chs-trans=none"});
    }
    if (!files.floppy.empty())
        a.insert(a.end(), {"-drive", "if=floppy,index=0,format=raw,readonly=on,file=" + qemu_value(files.floppy)});
    a.insert(a.end(), {"-boot", files.floppy.empty() ? "order=c" : "order=ac"});
    a.insert(a.end(), {"-rtc", "base=" + iso_text(clock) + ",clock=host"});
    // The printer's output is the folder's record of what was printed: appended, never truncated.
    if (!files.printer_output.empty())
        a.insert(a.end(), {"-chardev", "file,id=printer,append=on,path=" + qemu_value(files.printer_output),
                           "-parallel", "chardev:printer"});
    else
        a.insert(a.end(), {"-parallel", "none"});
    a.insert(a.end(), {"-nic", "none"});
    return a;
}

std::string bochs_config(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                         const EmulatorFiles& files, std::chrono::sys_seconds clock) {
    std::string s = "# The PC of machine folder " + c.folder.string() + "\n";
    s += std::string("# Start Bochs with TZ=") + bochs_time_zone + " for its clock to keep the time set\n";
    s += "memory: guest=" + std::to_string(memory_mb(cmos)) + ", host=" + std::to_string(memory_mb(cmos)) + "\n";
    s += "romimage: file=$BXSHARE/BIOS-bochs-latest\n";
    s += "vgaromimage: file=$BXSHARE/VGABIOS-lgpl-latest\n";
    s += "ata0: enabled=1, ioaddr1=0x1f0, ioaddr2=0x3f0, irq=14\n";
    for (int i = 0; i < 2; ++i) {
        if (!c.disks[i] || files.drive_images[i].empty()) continue;
        s += std::string(i == 0 ? "ata0-master" : "ata0-slave") + ": type=disk, path=" +
             bochs_value(files.drive_images[i]) + ", mode=flat, cylinders=" + std::to_string(c.disks[i]->cylinders) +
             ", heads=" + std::to_string(int(c.disks[i]->heads)) + ", spt=" + std::to_string(int(c.disks[i]->sectors)) +
             ", translation=none\n";
    }
    if (!files.floppy.empty())
        s += "floppya: 1_44=" + bochs_value(files.floppy) + ", status=inserted, write_protected=1\n";
    s += files.floppy.empty() ? "boot: disk\n" : "boot: floppy, disk\n";
    // rtc_sync: the clock runs at the host's pace, not the emulated CPU's.
    s += "clock: sync=realtime, rtc_sync=1, time0=\"" + ctime_text(clock) + "\"\n";
    if (!files.bochs_cmos.empty()) s += "cmosimage: file=" + bochs_value(files.bochs_cmos) + ", rtc_init=time0\n";
    if (!files.bochs_printer_output.empty())
        s += "parport1: enabled=1, file=" + bochs_value(files.bochs_printer_output) + "\n";
    else
        s += "parport1: enabled=0\n";
    return s;
}

std::array<uint8_t, 128> bochs_cmos(const machine::MachineConfig& c, const std::array<uint8_t, 64>& cmos,
                                    bool boot_floppy) {
    Image r = cmos;
    for (int i = 0; i < 2; ++i) {
        if (!c.disks[i]) {
            set_fixed_disk_type(r, i, 0);
            continue;
        }
        if (kept_for_bochs(i, disk_nibble(r[fixed_disks], i))) continue;
        set_user_type(r, i, *c.disks[i]);  // type 47 carries the drive's own geometry
    }
    if (boot_floppy) r[diskettes] = uint8_t(diskette_1440k << 4 | (r[diskettes] & 0x0F));
    store_checksum(r);
    std::array<uint8_t, 128> out{};
    std::copy(r.begin(), r.end(), out.begin());
    out[boot_order] = boot_floppy ? uint8_t(boot_fixed_disk << 4 | boot_diskette) : boot_fixed_disk;
    out[boot_order_third] = 0;
    return out;
}

std::string shell_quoted(const std::string& word) {
    bool plain = !word.empty();
    for (unsigned char ch : word)
        plain = plain && (std::isalnum(ch) || std::string_view("@%_+=:,./-").find(char(ch)) != std::string_view::npos);
    if (plain) return word;
    std::string q = "'";
    for (char ch : word) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

}  // namespace pcmachine
