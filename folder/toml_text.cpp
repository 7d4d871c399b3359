// Writing machine.toml for a new folder, with the comments an owner needs
// to change it by hand later.
#include <cstdio>
#include <sstream>

#include "folder/folder.h"

namespace fs = std::filesystem;

namespace folder {

namespace {

std::string toml_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Six characters and the terminator: seven bytes used.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// At least two digits, so 5 gives 0x05; the buffer has room for five.
std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// Works on the names alone, without touching the disk: /m/img/c.img in /m gives img/c.img, with
// forward slashes. A path outside the folder comes out with leading "..", and a relative path
// against an absolute folder gives an empty name.
std::string relative_name(const fs::path& p, const fs::path& folder) {
    return p.lexically_relative(folder).generic_string();
}

}  // namespace

// The last case leaves the switch for the final return, so a value outside the enumeration also
// gets a name and no path runs off the end.
const char* fpu_kind_name(machine::FpuKind k) {
    switch (k) {
    case machine::FpuKind::host: return "host";
    case machine::FpuKind::emulated: return "emulated";
    case machine::FpuKind::none: break;
    }
    return "none";
}

const char* defect_op_name(machine::DefectOp op) {
    switch (op) {
    case machine::DefectOp::read: return "read";
    case machine::DefectOp::format: return "format";
    case machine::DefectOp::recalibrate: break;
    }
    return "recalibrate";
}

// The order of the sections matters. A TOML key belongs to the header last seen, so the top-level
// keys must come before [fpu], and a drive's own keys before its first defect table.
std::string machine_toml_text(const machine::MachineConfig& c) {
    std::ostringstream o;
    // "key = value", its comment lined up at column 23.
    auto line = [&o](const std::string& kv, const char* comment = nullptr) {
        o << kv;
        // A 10-character pair gets 12 spaces; one of 22 or more gets a single space, and its
        // comment moves right.
        if (comment) o << std::string(kv.size() < 22 ? 22 - kv.size() : 1, ' ') << "# " << comment;
        o << "\n";
    };
    o << "# One PC. This file is yours: the programs read it and never rewrite it.\n"
         "# The other files here are the machine's state: cmos.bin (the 64 CMOS\n"
         "# registers in register order), clock-offset, each drive's image and its\n"
         "# \".tracks\" store, the printer output; machine.lock is held while a\n"
         "# program runs. Every file named here stays inside this folder.\n\n";
    line("model = " + hex(c.model), "BIOS model byte: 0xFC AT controller, others XT");
    line("rom_byte = " + hex(c.rom_byte), "byte at F800:004Ah");
    line("cpu_mhz = " + std::to_string(c.cpu_mhz), "paces the busy-wait loops in the terminal");
    line(std::string("video = ") + (c.video == machine::VideoKind::mono ? "\"mono\"" : "\"color\""),
         "color | mono");
    o << "\n[fpu]\n";
    line(std::string("kind = \"") + fpu_kind_name(c.fpu_kind) + "\"", "host (the host's x87) | emulated | none");
    line("fault = " + toml_string(c.fpu_fault), "emulated only: a named fault");
    line(std::string("switch = ") + (c.fpu_switch ? "true" : "false"), "XT models: the coprocessor switch");
    o << "\n[printer]\n";
    line("output = " + toml_string(relative_name(c.printer_output, c.folder)), "bytes printed are appended here");
    line("state = " + toml_string(machine::printer_state_name(c.printer_state)),
         "ready | offline | paper-out | fails-after:N");
    for (int i = 0; i < 2; ++i) {
        // Each slot stands by itself: with only the second one filled, the text holds [disk.d] and
        // no [disk.c].
        if (!c.disks[i]) continue;
        const machine::DriveSpec& d = *c.disks[i];
        const char letter = i == 0 ? 'c' : 'd';
        o << "\n";
        line(std::string("[disk.") + letter + "]",
             i == 0 ? "drive C (80h); a drive without a table is absent" : "drive D (81h)");
        line("image = " + toml_string(relative_name(d.image, c.folder)), "flat image; track store beside it");
        line("cylinders = " + std::to_string(d.cylinders), "2-1024; the top one is the diagnostic cylinder");
        line("heads = " + std::to_string(d.heads), "1-16");
        line("sectors = " + std::to_string(d.sectors), "per track, 1-63");
        // Written only when set, so that a reader can still tell a given value from the default.
        if (d.highest_cylinder)
            line("highest_cylinder = " + std::to_string(*d.highest_cylinder), "what 08h reports; cylinders - 2 if absent");
        for (const machine::DefectSpec& s : d.defects) {
            o << "\n";
            // Double brackets add one element to the drive's defect array each time, so the
            // defects keep their order; the keys below belong to this element until the next
            // header.
            line(std::string("[[disk.") + letter + ".defect]]", "a damaged place on the surface");
            line("cylinder = " + std::to_string(s.cylinder));
            line("head = " + std::to_string(s.head));
            line("sector = " + std::to_string(s.sector), "0: the whole track");
            line(std::string("op = \"") + defect_op_name(s.op) + "\"", "read | format | recalibrate");
            line("status = " + hex(s.status), "the status it fails with");
            line("times = " + std::to_string(s.times), "0: always; N: the first N attempts of each run");
        }
    }
    return o.str();
}

}  // namespace folder
