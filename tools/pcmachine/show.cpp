// pcmachine show: the folder's machine, its CMOS decoded, its drives.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "folder/cmos_image.h"
#include "folder/escaped.h"
#include "folder/folder.h"
#include "machine/clock.h"
#include "folder/drive_files.h"
#include "machine/disk_files.h"
#include "tools/pcmachine/pcmachine.h"

namespace fs = std::filesystem;

namespace pcmachine {

namespace {

using namespace folder::cmos;
using namespace platform::cmos;

// Worked out from the spelling of the two paths alone, so links are not resolved; a file beside
// the folder comes out with a leading "../".
std::string name_in(const machine::MachineConfig& c, const std::filesystem::path& p) {
    return p.lexically_relative(c.folder).generic_string();
}

// Takes one nibble, already shifted down by the caller. A code without a name is shown by its
// number, so an odd CMOS still gets a line.
std::string diskette(uint8_t code) {
    std::string_view n = diskette_name(code);
    return n.empty() ? "code " + std::to_string(code) + ", not a diskette type" : std::string(n);
}

std::string geometry(uint16_t c, unsigned h, unsigned s) {
    return std::to_string(c) + " x " + std::to_string(h) + " x " + std::to_string(s);
}

// The type number first, then in brackets what backs it: the extension register it came from, if
// any, and the geometry or the user-type note. A type with none of these stands alone, without
// brackets.
std::string fixed_disk(const Image& r, int drive) {
    int type = fixed_disk_type(r, drive);
    if (type == 0) return "none";
    std::string s = "type " + std::to_string(type);
    std::vector<std::string> notes;
    // C has the high nibble and D the low one: with F3h, C's nibble is Fh, which sends the reader
    // on to C's extension register, and D's is 3, which needs no such note.
    uint8_t nibble = drive == 0 ? r[fixed_disks] >> 4 : r[fixed_disks] & 0x0F;
    if (nibble == 0x0F) {
        uint8_t ext = drive == 0 ? ext_type_c : ext_type_d;
        notes.push_back("nibble Fh, " + hex2(ext) + " = " + hex2(r[ext]));
    }
    if (auto t = standard_disk_type(type))
        notes.push_back(geometry(t->cylinders, t->heads, 17));
    else if (type == user_disk_type)
        notes.push_back("user type");
    if (!notes.empty()) {
        s += " (";
        for (size_t i = 0; i < notes.size(); ++i) s += (i ? "; " : "") + notes[i];
        s += ")";
    }
    return s;
}

// The shift binds tighter than the mask, so this is (v >> 1) & 1; 2 gives "10b". Bits above the
// lowest two are dropped.
std::string bits2(unsigned v) { return std::string{char('0' + (v >> 1 & 1)), char('0' + (v & 1))} + "b"; }

// 59h gives "59"; 1Fh gives "1?", as '0' + 15 is '?'. Nothing is rejected, so a damaged clock
// register is still visible as it stands.
std::string bcd_digits(uint8_t b) {
    return std::string{char('0' + (b >> 4)), char('0' + (b & 0x0F))};  // nibbles past 9 show past '9'
}

// "interleave 3" when every formatted track follows one; otherwise each
// interleave seen with its count of tracks, most first.
std::string interleave_text(const folder::DriveFormatState& f) {
    // The empty case has to come first: without it, a drive with no interleave to count would fall
    // through to "interleaves mixed:" with nothing after it.
    if (f.interleave_counts.empty()) return "interleave none found";
    if (f.interleave) return "interleave " + std::to_string(*f.interleave);
    std::string text = "interleaves mixed:";
    for (size_t i = 0; i < f.interleave_counts.size(); ++i) {
        // v is the interleave, 0 standing for none, and n its tracks: the pairs (3, 20) and (0, 1)
        // read "interleaves mixed: 3 (20 tracks), none (1 track)".
        const auto& [v, n] = f.interleave_counts[i];
        text += (i ? ", " : " ") + (v ? std::to_string(v) : std::string("none")) + " (" + std::to_string(n) +
                (n == 1 ? " track)" : " tracks)");
    }
    return text;
}

// The clock as a program would find it now: the host's time plus the
// folder's offset (one signed decimal line of seconds; missing: none).
std::string clock_now(const std::filesystem::path& offset_file) {
    const int64_t offset = machine::load_clock_offset(offset_file);
    machine::ClockTime t = machine::split_time(machine::host_local_time() + std::chrono::seconds{offset});
    char b[64];
    // Century and year are separate two-digit numbers printed side by side, 20 and 24 making 2024.
    // The + flag keeps a sign on the offset even when it is 0.
    std::snprintf(b, sizeof b, "%02d%02d-%02d-%02d %02d:%02d:%02d (the host's time %+lld s)", t.century, t.year,
                  t.month, t.day, t.hours, t.minutes, t.seconds, static_cast<long long>(offset));
    return b;
}

// Compares the type the CMOS names with the drive's geometry in the folder. All three numbers must
// agree, and a standard type counts as 17 sectors, so a drive with 26 sectors per track never
// matches one.
std::string cmos_type_verdict(const Image& r, int drive, const machine::DriveSpec& d) {
    int type = fixed_disk_type(r, drive);
    if (type == 0) return "CMOS type: none, so the programs find no such drive";
    std::string s = "CMOS type " + std::to_string(type);
    auto t = standard_disk_type(type);
    if (!t) return s + ": not a type of the standard table";
    if (t->cylinders == d.cylinders && t->heads == d.heads && d.sectors == 17) return s + ": matches the drive";
    return s + " (" + geometry(t->cylinders, t->heads, 17) + "): does not match the drive";
}

std::string defect_text(const machine::DefectSpec& d) {
    std::string s = std::string("defect: ") + folder::defect_op_name(d.op) + ", cylinder " + std::to_string(d.cylinder) + " head " +
                    std::to_string(d.head) + ", " + (d.sector ? "sector " + std::to_string(d.sector) : "whole track") +
                    ", status " + hex2(d.status) + ", ";
    // A count of 0 means the defect never wears off; any other count is the number of attempts
    // that fail.
    s += d.times == 0 ? "always" : "the first " + std::to_string(d.times) + " attempts of each run";
    return s;
}

// Lock files beside the folder's files that none of pcmaint's programs
// holds: what an emulator leaves when it is killed (Bochs makes
// "<image>.lock"). machine.lock is the folder's own.
std::vector<std::string> stale_locks(const machine::MachineConfig& c) {
    // The folder itself, then each image's directory unless it is already listed; scanning one
    // twice would report its locks twice.
    std::vector<fs::path> dirs = {c.folder};
    for (const auto& d : c.disks)
        if (d && std::find(dirs.begin(), dirs.end(), d->image.parent_path()) == dirs.end())
            dirs.push_back(d->image.parent_path());
    std::vector<std::string> found;
    for (const fs::path& dir : dirs) {
        std::error_code ec;
        // With ec given, a directory that cannot be opened yields no entries instead of throwing,
        // so the rest of the report still appears.
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            const fs::path& p = e.path();
            // The folder's own lock is left out by its whole path, not by its name alone: a file
            // of that name beside an image kept elsewhere is still listed.
            if (p.extension() != ".lock" || p == c.folder / folder::lock_file_name) continue;
            found.push_back(name_in(c, p));
        }
    }
    // Directory order is unspecified; sorting keeps the report the same from one run to the next.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// Loads the folder and its CMOS, builds the whole report in memory and prints it at the end. A
// LoadError from either read is not caught here and goes to the caller.
int show_command(const Args& args) {
    if (args.size() != 1) throw Usage{args.empty() ? "show: the folder is missing" : "show takes one folder",
                                      args.empty() ? UsageHint::commands : UsageHint::none};
    const std::filesystem::path dir{std::string(args[0])};
    machine::MachineConfig c = folder::load_folder(dir);
    const Image r = read_cmos_file(c.cmos_file);

    // Everything is gathered first, so a folder that fails half way shows
    // only its one error line.
    std::ostringstream o;
    o << "Machine " << dir.string() << " (" << folder::machine_toml_name << "):\n";
    o << "  model " << hex2(c.model) << (c.model == 0xFC ? " (AT controller)" : " (XT controller)") << ", ROM byte "
      << hex2(c.rom_byte) << ", " << c.cpu_mhz << " MHz, video " << (c.video == machine::VideoKind::mono ? "mono" : "color")
      << "\n";
    o << "  coprocessor: " << folder::fpu_kind_name(c.fpu_kind);
    if (!c.fpu_fault.empty()) o << ", fault " << c.fpu_fault;
    o << "\n";
    o << "  printer: " << machine::printer_state_name(c.printer_state) << ", to " << name_in(c, c.printer_output) << "\n";

    o << "CMOS (" << name_in(c, c.cmos_file) << "):\n";
    // One register holds both diskette types, A in the high nibble and B in the low: 42h is code 4
    // for A and code 2 for B.
    o << "  diskette A: " << diskette(r[diskettes] >> 4) << "\n";
    o << "  diskette B: " << diskette(r[diskettes] & 0x0F) << "\n";
    o << "  fixed disk C: " << fixed_disk(r, 0) << "\n";
    o << "  fixed disk D: " << fixed_disk(r, 1) << "\n";
    const uint8_t e = r[equipment];
    o << "  equipment " << hex2(equipment) << " = " << hex2(e) << ":\n";
    o << "    diskettes (bit 0): " << (e & equip_diskettes ? "installed" : "not installed") << "\n";
    o << "    coprocessor (bit 1): " << (e & equip_coprocessor ? "installed" : "not installed") << "\n";
    o << "    video (bits 5-4 = " << bits2(equipment_video(e)) << "): " << video_name(equipment_video(e)) << "\n";
    // The shift brings bits 7-6 down to where bits2 reads them: 41h shows as 01b.
    o << "    diskette drives (bits 7-6 = " << bits2(e >> 6) << "): " << equipment_diskette_drives(e) << "\n";
    o << "  base memory: " << word(r, base_low) << " KB\n";
    // The size and its copy are printed side by side without being compared, so a difference
    // between them is left for the reader to see.
    o << "  extended memory: " << word(r, ext_low) << " KB (" << hex2(ext_copy_low) << "/" << hex2(ext_copy_high)
      << ": " << word(r, ext_copy_low) << " KB)\n";
    // The sum worked out from the registers against the one stored in them; the computed value is
    // printed only when the two differ.
    const uint16_t sum = checksum(r), stored = stored_checksum(r);
    o << "  checksum " << hex2(checksum_high) << "/" << hex2(checksum_low) << " = " << hex4(stored);
    if (sum == stored)
        o << ": matches the sum of 10h-2Dh\n";
    else
        o << ": does not match the sum of 10h-2Dh (" << hex4(sum) << ")\n";
    o << "  clock: " << clock_now(c.clock_offset_file) << "\n";
    // What the clock last wrote into the register image.
    o << "  clock registers: " << bcd_digits(r[century]) << bcd_digits(r[year]) << "-" << bcd_digits(r[month]) << "-"
      << bcd_digits(r[day]) << " " << bcd_digits(r[hours]) << ":" << bcd_digits(r[minutes]) << ":"
      << bcd_digits(r[seconds]) << "\n";

    // Slot 0 is C and slot 1 is D. A slot without a drive is skipped, even where the CMOS names a
    // type for it above.
    for (int i = 0; i < 2; ++i) {
        if (!c.disks[i]) continue;
        const machine::DriveSpec& d = *c.disks[i];
        o << "Drive " << (i == 0 ? "C" : "D") << ": " << geometry(d.cylinders, d.heads, d.sectors) << ", image "
          << name_in(c, d.image) << "\n";
        o << "  " << cmos_type_verdict(r, i, d) << "\n";
        // Shown only where a value is set. The figure it is set against is cylinders - 2: 615
        // cylinders are numbered 0 to 614, and leaving out the last gives 613.
        if (d.highest_cylinder)
            o << "  function 08h reports highest cylinder " << *d.highest_cylinder << " (machine.toml), not "
              << (d.cylinders - 2) << "\n";
        folder::DriveFormatState f = folder::inspect_drive(d);
        o << "  tracks " << f.tracks << ", formatted " << f.formatted;
        if (f.format_unknown) o << ", format unknown " << f.format_unknown;
        o << ", with bad marks " << f.with_bad_marks << ", " << interleave_text(f) << "\n";
        if (f.format_unknown)
            o << "  format unknown: tracks of an image made elsewhere, read as formatted in sector order until a "
                 "format writes them\n";
        if (f.image_change == machine::ImageChange::changed) o << "  " << folder::outside_write_note(c, d) << "\n";
        // An empty name means no emulator is recorded as a writer. The name is read from the track
        // store, so it is escaped before it reaches the terminal.
        if (const std::string w = machine::emulator_writer(d.track_store); !w.empty())
            o << "  image written by an emulator (" << folder::escaped(w)
              << "): it may hold formats these tracks do not show\n";
        for (const machine::DefectSpec& x : d.defects) o << "  " << defect_text(x) << "\n";
    }
    for (const std::string& lock : stale_locks(c))
        o << "Lock file " << lock << ": left by another program (an emulator that was stopped, say); not removed\n";
    std::cout << o.str();
    return exit_ok;
}

}  // namespace pcmachine
