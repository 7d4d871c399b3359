// pcmachine create: a new folder's machine.toml, and the missing state.
#include <algorithm>
#include <iostream>
#include <system_error>

#include "folder/folder.h"
#include "machine/disk_files.h"
#include "machine/fpu.h"
#include "tools/pcmachine/pcmachine.h"

namespace fs = std::filesystem;

namespace pcmachine {

namespace {

// parse_geometry checks the ranges before it narrows the numbers, so a Geometry it returns has
// lost no digits: 1024 cylinders, 16 heads and 63 sectors all fit.
struct Geometry {
    uint16_t cylinders;
    uint8_t heads, sectors;
};

// What the command line said, before any default is applied. An empty optional means the option
// was not given, which new_machine and check_format must be able to tell from a given value. The
// arrays are indexed by drive, 0 for C and 1 for D, and the int in each pair is the same index.
struct CreateArgs {
    fs::path dir;
    bool machine_options = false;  // any option that shapes machine.toml
    std::optional<uint8_t> model, rom_byte;
    std::optional<uint32_t> cpu_mhz;
    std::optional<machine::VideoKind> video;
    std::optional<machine::FpuKind> fpu;
    std::optional<std::string> fault;
    std::optional<machine::PrinterState> printer;
    std::optional<Geometry> drives[2];
    std::vector<std::pair<int, machine::DefectSpec>> defects;
    std::optional<int> interleave;
    bool unformatted = false;
    std::vector<std::pair<int, folder::TrackRef>> marks;
    std::optional<fs::path> images[2];  // --image: adopted as the drive's image
    bool keep_tail = false;
};

// Gives one part more than there are separators, empty parts included: "615x4x17" gives three,
// "3/" gives "3" and "", and an empty text gives one empty part. The callers rely on that count to
// judge the form. The parts are views into the text of `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = s.find(sep);
        // With no separator left `at` is npos, and substr then takes the whole rest as the last
        // part.
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// The drive's index in the arrays, or -1 for any other text, the empty one included; callers must
// test for it before they index.
int drive_letter(std::string_view s) {
    if (s == "c" || s == "C") return 0;
    if (s == "d" || s == "D") return 1;
    return -1;
}

// Throws and so never returns: callers test an optional, call this when it is empty, and read the
// value on the next line without an else.
[[noreturn]] void bad(std::string_view option, std::string_view value, std::string_view why) {
    throw Usage{std::string(option) + " " + std::string(value) + ": " + std::string(why)};
}

// `value` is the option's whole text, used only in messages, and `g` the part to parse: for
// --drive c=615x4x17 they are "c=615x4x17" and "615x4x17".
Geometry parse_geometry(std::string_view opt, std::string_view value, std::string_view g) {
    auto p = split(g, 'x');
    if (p.size() != 3) bad(opt, value, "the geometry is CYLINDERSxHEADSxSECTORS, as 615x4x17");
    // At least 2 cylinders: the top one is the diagnostic one, which 08h leaves out.
    auto c = parse_decimal(p[0], 2, 1024), h = parse_decimal(p[1], 1, 16), s = parse_decimal(p[2], 1, 63);
    if (!c) bad(opt, value, "cylinders are 2-1024");
    if (!h) bad(opt, value, "heads are 1-16");
    if (!s) bad(opt, value, "sectors per track are 1-63");
    return {uint16_t(*c), uint8_t(*h), uint8_t(*s)};
}

// CYL/HEAD[/SECTOR]; sector allowed only where `with_sector`.
void parse_place(std::string_view opt, std::string_view value, std::string_view text, bool with_sector,
                 uint16_t& cyl, uint8_t& head, uint8_t* sector) {
    auto p = split(text, '/');
    if (p.size() < 2 || p.size() > (with_sector ? 3u : 2u))
        bad(opt, value, with_sector ? "the place is CYL/HEAD or CYL/HEAD/SECTOR" : "the track is CYL/HEAD");
    // These are the limits of the largest drive parse_geometry accepts, counted from 0. Whether
    // the place lies on the actual drive is tested later, in new_machine for defects and in
    // check_format for marks, once the geometry is known.
    auto c = parse_decimal(p[0], 0, 1023), h = parse_decimal(p[1], 0, 15);
    if (!c) bad(opt, value, "the cylinder is a number 0-1023");
    if (!h) bad(opt, value, "the head is a number 0-15");
    cyl = uint16_t(*c);
    head = uint8_t(*h);
    // A place without a sector gives 0, the same as a written 0: 5/1 and 5/1/0 end up alike.
    // parse_mark passes null, as a track has no sector.
    if (sector) {
        *sector = 0;
        if (p.size() == 3) {
            auto s = parse_decimal(p[2], 0, 63);
            if (!s) bad(opt, value, "the sector is a number 0-63");
            *sector = uint8_t(*s);
        }
    }
}

// The fields after the place are optional but go by position, so a status cannot be given without
// an operation. d:5/1/3:read:10:2 gives drive 1, cylinder 5, head 1, sector 3, a read defect,
// status 10h and 2 times. Fields left out keep the defaults of DefectSpec.
std::pair<int, machine::DefectSpec> parse_defect(std::string_view opt, std::string_view v) {
    auto p = split(v, ':');
    if (p.size() < 2 || p.size() > 5) bad(opt, v, "a defect is X:CYL/HEAD[/SECTOR][:OP[:STATUS[:TIMES]]]");
    int drive = drive_letter(p[0]);
    if (drive < 0) bad(opt, v, "the drive is c or d");
    machine::DefectSpec d;
    parse_place(opt, v, p[1], true, d.cylinder, d.head, &d.sector);
    if (p.size() > 2) {
        if (p[2] == "read") d.op = machine::DefectOp::read;
        else if (p[2] == "format") d.op = machine::DefectOp::format;
        else if (p[2] == "recalibrate") d.op = machine::DefectOp::recalibrate;
        else bad(opt, v, "the operation is read, format or recalibrate");
    }
    if (p.size() > 3) {
        auto s = parse_hex(p[3], 0xFF);
        if (!s || *s == 0) bad(opt, v, "the status is a hex byte 01h-FFh");
        d.status = uint8_t(*s);
    }
    if (p.size() > 4) {
        auto t = parse_decimal(p[4], 0, 0xFFFFFFFFL);
        if (!t) bad(opt, v, "the times are a number (0: always)");
        d.times = uint32_t(*t);
    }
    return {drive, d};
}

// The drive may be left out and is then C: "d:100/2" is cylinder 100, head 2 of drive D, and
// "100/2" is the same track of C.
std::pair<int, folder::TrackRef> parse_mark(std::string_view opt, std::string_view v) {
    std::string_view track = v;
    int drive = 0;
    if (size_t colon = v.find(':'); colon != std::string_view::npos) {
        drive = drive_letter(v.substr(0, colon));
        if (drive < 0) bad(opt, v, "the drive is c or d");
        track = v.substr(colon + 1);
    }
    folder::TrackRef t{};
    parse_place(opt, v, track, false, t.cylinder, t.head, nullptr);
    return {drive, t};
}

// Checks what can be judged from the arguments alone: the form of each value and the options that
// contradict each other. Defects and marks add up when repeated, --drive and --image refuse a
// second value for the same drive, and for the other options with a value the last one wins.
CreateArgs parse(const Args& args) {
    if (args.empty() || args[0].starts_with("--")) throw Usage{"create: the folder is missing", UsageHint::commands};
    CreateArgs a;
    a.dir = fs::path(std::string(args[0]));
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view opt = args[i];
        if (opt == "--unformatted") {
            a.unformatted = true;
            continue;
        }
        if (opt == "--keep-tail") {
            a.keep_tail = true;
            continue;
        }
        // Tested before a value is taken, so an unknown option at the end is reported as unknown
        // and not as lacking its value. A new option needs its name here and a branch below; with
        // the name alone its value would be dropped without a word.
        static const std::string_view with_value[] = {"--model", "--rom-byte", "--cpu-mhz", "--video",
                                                      "--fpu", "--fault", "--printer", "--drive", "--defect",
                                                      "--interleave", "--mark-bad", "--image"};
        bool known = false;
        for (std::string_view o : with_value) known = known || o == opt;
        if (!known) throw Usage{"create: unknown option '" + std::string(opt) + "'", UsageHint::commands};
        if (i + 1 >= args.size()) throw Usage{"create: " + std::string(opt) + " wants a value", UsageHint::commands};
        // Steps over the value, which is taken as it stands even when it starts with "--": in
        // "--fpu --video" the second word is refused as a coprocessor.
        std::string_view v = args[++i];
        if (opt == "--interleave") {
            auto n = parse_decimal(v, 1, 62);
            if (!n) bad(opt, v, "the interleave is a number 1-62");
            a.interleave = int(*n);
        } else if (opt == "--mark-bad") {
            a.marks.push_back(parse_mark(opt, v));
        } else {
            // Options that reach this point are for a new folder only: create_command refuses them
            // where a machine.toml exists. --interleave, --mark-bad and --unformatted do not set
            // the flag, since they also serve an existing folder that has files to be made.
            a.machine_options = true;
            if (opt == "--model" || opt == "--rom-byte") {
                auto b = parse_hex(v, 0xFF);
                if (!b) bad(opt, v, "a hex byte is wanted, as FCh");
                (opt == "--model" ? a.model : a.rom_byte) = uint8_t(*b);
            } else if (opt == "--cpu-mhz") {
                auto n = parse_decimal(v, 1, 1000);
                if (!n) bad(opt, v, "the clock is a number 1-1000");
                a.cpu_mhz = uint32_t(*n);
            } else if (opt == "--video") {
                if (v == "color") a.video = machine::VideoKind::color;
                else if (v == "mono") a.video = machine::VideoKind::mono;
                else bad(opt, v, "the video is color or mono");
            } else if (opt == "--fpu") {
                if (v == "host") a.fpu = machine::FpuKind::host;
                else if (v == "emulated") a.fpu = machine::FpuKind::emulated;
                else if (v == "none") a.fpu = machine::FpuKind::none;
                else bad(opt, v, "the coprocessor is host, emulated or none");
            } else if (opt == "--fault") {
                // Parsed here only as a test; the text itself is what goes into the machine's
                // config.
                if (!machine::parse_fpu_fault(v) || v.empty())
                    bad(opt, v, "not a fault of the emulated 80287 (pcmachine --help lists them)");
                a.fault = std::string(v);
            } else if (opt == "--printer") {
                a.printer = machine::parse_printer_state(v);
                if (!a.printer) bad(opt, v, "the state is ready, offline, paper-out or fails-after:N");
            } else if (opt == "--drive") {
                size_t eq = v.find('=');
                // No '=' counts as a wrong drive, so "c" alone and "e=615x4x17" get the same
                // message.
                int drive = eq == std::string_view::npos ? -1 : drive_letter(v.substr(0, eq));
                if (drive < 0) bad(opt, v, "a drive is c=CYLxHEADSxSECTORS or d=...");
                if (a.drives[drive]) bad(opt, v, "that drive is given twice");
                a.drives[drive] = parse_geometry(opt, v, v.substr(eq + 1));
            } else if (opt == "--defect") {
                a.defects.push_back(parse_defect(opt, v));
            } else if (opt == "--image") {
                size_t eq = v.find('=');
                int drive = eq == std::string_view::npos ? -1 : drive_letter(v.substr(0, eq));
                // The drive is tested first because `eq` is npos without a '=', and adding 1 to
                // that would wrap to 0. The second test refuses an empty file name: in "c=" `eq`
                // is 1, and 2 is the whole length.
                if (drive < 0 || eq + 1 >= v.size()) bad(opt, v, "an image is c=FILE or d=FILE");
                if (a.images[drive]) bad(opt, v, "that drive is given twice");
                a.images[drive] = fs::path(std::string(v.substr(eq + 1)));
            }
        }
    }
    if (a.unformatted && a.interleave) throw Usage{"create: --interleave and --unformatted exclude each other"};
    // create_command relies on this when it reads config.disks[i] for an image without testing it:
    // new_machine fills in a drive for each --drive and, once one is given, leaves the other
    // empty.
    for (int i = 0; i < 2; ++i)
        if (a.images[i] && !a.drives[i])
            throw Usage{std::string("create: --image ") + (i == 0 ? "c" : "d") + "=... wants the drive's geometry too (--drive " +
                        (i == 0 ? "c" : "d") + "=CYLxHEADSxSECTORS)"};
    if (a.keep_tail && !a.images[0] && !a.images[1]) throw Usage{"create: --keep-tail is for an --image"};
    if (a.fault && a.fpu && *a.fpu != machine::FpuKind::emulated)
        throw Usage{"create: --fault is a fault of the emulated 80287, not of --fpu " +
                    std::string(folder::fpu_kind_name(*a.fpu))};
    return a;
}

const char* drive_name(int i) { return i == 0 ? "C" : "D"; }

// The new folder's machine: the default machine, changed by the options.
machine::MachineConfig new_machine(const CreateArgs& a, folder::CreateOptions& format) {
    machine::MachineConfig c = folder::default_config(a.dir);
    // Whatever the caller had in `format` is replaced; check_format adds the user's marks and
    // interleave afterwards.
    format = folder::default_create_options();
    if (a.model) c.model = *a.model;
    if (a.rom_byte) c.rom_byte = *a.rom_byte;
    if (a.cpu_mhz) c.cpu_mhz = *a.cpu_mhz;
    if (a.video) c.video = *a.video;
    if (a.fpu) c.fpu_kind = *a.fpu;
    // --fault alone brings the emulated coprocessor with it; an --fpu that says otherwise was
    // refused in parse.
    if (a.fault) {
        c.fpu_kind = machine::FpuKind::emulated;
        c.fpu_fault = *a.fault;
    }
    if (a.printer) c.printer_state = *a.printer;
    // A single --drive replaces both default drives: with only d=... given, the machine has no C.
    // The default marks on C go as well, since they belong to a drive that is no longer there.
    if (a.drives[0] || a.drives[1]) {
        format.marked_bad[0].clear();
        for (int i = 0; i < 2; ++i) {
            c.disks[i].reset();
            if (!a.drives[i]) continue;
            machine::DriveSpec d;
            std::string image = std::string("disk-") + (i == 0 ? "c" : "d") + ".img";
            d.image = a.dir / image;
            d.track_store = a.dir / (image + folder::track_store_suffix);
            d.cylinders = a.drives[i]->cylinders;
            d.heads = a.drives[i]->heads;
            d.sectors = a.drives[i]->sectors;
            c.disks[i] = d;
        }
    }
    // Comes after the drives are settled, so each defect is held against the geometry the machine
    // will have, the default one when no --drive is given.
    for (const auto& [drive, defect] : a.defects) {
        if (!c.disks[drive])
            throw Usage{std::string("create: --defect for drive ") + drive_name(drive) + ", which has no --drive"};
        const machine::DriveSpec& d = *c.disks[drive];
        // Cylinders and heads count from 0 but sectors from 1, hence >= for the first two and >
        // for the third. On a drive of 615x4x17 the last place is 614/3/17; 615/0 and 0/4 are
        // outside. Sector 0, where none was named, passes.
        if (defect.cylinder >= d.cylinders || defect.head >= d.heads || defect.sector > d.sectors)
            throw Usage{"create: --defect " + std::to_string(defect.cylinder) + "/" + std::to_string(defect.head) +
                        (defect.sector ? "/" + std::to_string(defect.sector) : "") + " lies outside drive " +
                        drive_name(drive) + " (" + std::to_string(d.cylinders) + " cylinders, " +
                        std::to_string(d.heads) + " heads, " + std::to_string(d.sectors) + " sectors)"};
        c.disks[drive]->defects.push_back(defect);
    }
    return c;
}

// Puts the user's marks and interleave into `format` and holds them against the drives of `c`. It
// runs once in a command: from create_command for a new folder, before anything is written, or
// from make_files for an existing one, whose drives are known only after loading.
void check_format(const CreateArgs& a, const machine::MachineConfig& c, folder::CreateOptions& format) {
    // Marks given by the user replace the default ones on both drives, so a mark on D alone also
    // clears those on C. With no --mark-bad the defaults stay.
    if (!a.marks.empty()) {
        format.marked_bad[0].clear();
        format.marked_bad[1].clear();
    }
    for (const auto& [drive, t] : a.marks) {
        if (!c.disks[drive])
            throw Usage{std::string("create: --mark-bad for drive ") + drive_name(drive) + ", which the machine has not"};
        const machine::DriveSpec& d = *c.disks[drive];
        if (t.cylinder >= d.cylinders || t.head >= d.heads)
            throw Usage{"create: --mark-bad " + std::to_string(t.cylinder) + "/" + std::to_string(t.head) +
                        " lies outside drive " + drive_name(drive) + " (" + std::to_string(d.cylinders) +
                        " cylinders, " + std::to_string(d.heads) + " heads, " + std::to_string(d.sectors) +
                        " sectors)"};
        format.marked_bad[drive].push_back(t);
    }
    // No value stands for unformatted; otherwise the interleave is the one named, or 3.
    format.interleave = a.unformatted ? std::nullopt : std::optional<int>(a.interleave.value_or(3));
    // True when the user settled the format either way, by a number or by --unformatted. The
    // default 3 leaves it false, which make_files reads for an image that came without a track
    // store.
    format.interleave_given = a.unformatted || a.interleave.has_value();
    // The largest interleave is one less than the sectors per track, so 16 for 17 sectors;
    // std::max keeps 1 possible on a track of one sector, where the difference is 0. The default 3
    // is held to this too: a drive of 3 sectors allows 2 at most, so it needs --interleave or
    // --unformatted.
    if (format.interleave)
        for (int i = 0; i < 2; ++i)
            if (c.disks[i] && *format.interleave > std::max(1, c.disks[i]->sectors - 1))
                throw Usage{"create: --interleave " + std::to_string(*format.interleave) + " is too large for drive " +
                            drive_name(i) + " (" + std::to_string(c.disks[i]->sectors) + " sectors per track)"};
}

// Does not follow links, so a link whose target is gone still counts as there. So does a path that
// cannot be examined, for want of permission say: only a definite "not found" gives false, and a
// doubtful file is not taken for a missing one.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Drive files already there must fit the geometry, or every later run
// would refuse the folder: checked before anything is made.
void check_existing_drive_files(const machine::MachineConfig& c) {
    for (const auto& d : c.disks) {
        if (!d) continue;
        const machine::DiskGeometry g = machine::checked_geometry(*d, d->image);
        // This and the next call are made for the errors they raise; the opened image and the
        // store read are dropped at once. A missing file is passed over, as it is still to be
        // made.
        if (present(d->image)) machine::DiskImage(d->image, g.image_bytes(), g.track_bytes(), machine::DiskImage::Access::read_only);
        if (present(d->track_store)) machine::read_track_store(d->track_store, g);
    }
}

}  // namespace

namespace {

// Under the folder's lock: the files made. A new folder's machine.toml
// comes last, after its images and state, as first use writes it: a create
// stopped on the way (killed, a full disk) leaves no machine.toml naming a
// drive whose image is not there, and the same command finishes it.
int make_files(const CreateArgs& a, bool has_toml, const machine::MachineConfig& asked, folder::CreateOptions format,
               const std::vector<bool>& image_kept) {
    // Held until the function returns or throws. The folder must exist by now, which
    // create_command sees to.
    folder::FolderLock lock(a.dir);
    machine::MachineConfig config;
    if (has_toml) {
        config = folder::load_folder(a.dir);
        lock.keep(config);
        check_format(a, config, format);
        check_existing_drive_files(config);
    } else {
        // Taken through the text of machine.toml instead of from `asked` directly, so the files
        // are made for the config that text gives when it is read.
        config = folder::parse_machine_toml(folder::machine_toml_text(asked), a.dir);
        folder::remove_leftovers(config);  // of a create stopped on the way
    }

    // The order matters below: machine.toml is at index 0 and each drive's track store comes right
    // after its image, so at + 1 is the store of the image at `at`. `before` and `how` use the
    // same indexes.
    std::vector<fs::path> files = {config.folder / folder::machine_toml_name, config.cmos_file, config.printer_output};
    for (const auto& d : config.disks)
        if (d) files.insert(files.end(), {d->image, d->track_store});
    std::vector<bool> before;
    for (const fs::path& f : files) before.push_back(present(f));
    // machine.toml counts as create_command found it before the lock was taken, because the branch
    // above followed that answer.
    before[0] = has_toml;

    // An image that is there before its track store came from elsewhere:
    // its tracks' format is unknown unless the interleave is named.
    std::vector<std::string> how(files.size());
    for (int i = 0; i < 2; ++i) {
        if (!config.disks[i]) continue;
        // Searched for, as the index depends on which drives exist: D's image is files[5] beside a
        // drive C, but files[3] when D is the only drive.
        const size_t at = size_t(std::find(files.begin(), files.end(), config.disks[i]->image) - files.begin());
        if (a.images[i] && !has_toml)
            how[at] = image_kept[i] ? " (already a copy of " + a.images[i]->string() + ")"
                                    : " (" + adopt_image(*a.images[i], config.disks[i]->image) + ")";
        // Asks present() again instead of reading before[at], since an image adopted just above
        // was not there when `before` was filled.
        if (present(files[at]) && !before[at + 1] && !format.interleave_given)
            how[at + 1] = " (format unknown: no --interleave named)";
    }
    // Must follow the adopting above, so that an adopted image is found in its place and is not
    // taken for one still to be made.
    folder::create_missing_state(config, format);
    if (!has_toml) {
        folder::write_new_machine_toml(asked);
        config = folder::load_folder(a.dir);
        lock.keep(config);
    }

    bool made = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].lexically_relative(config.folder).generic_string();
        // Goes by what is on the disk now, so a file that was not made gets no line. An image
        // adopted in this run is reported as made, one kept from a stopped run as kept; other
        // files that were there before are named only if they have a note.
        if (!before[i] && present(files[i])) {
            std::cout << "made " << name << how[i] << "\n";
            made = true;
        } else if (before[i] && !how[i].empty()) {
            std::cout << "kept " << name << how[i] << "\n";
        }
    }
    if (!made) std::cout << "nothing to make: every file of " << a.dir.string() << " is there\n";
    return exit_ok;
}

}  // namespace

// Finds as many faults as it can before it touches the disk. For a new folder the options, the
// images to adopt and the drive files already there are all checked first; an existing folder is
// loaded and checked in make_files, under its lock, and `config` stays unused until then.
int create_command(const Args& args) {
    CreateArgs a = parse(args);
    const bool has_toml = present(a.dir / folder::machine_toml_name);
    if (has_toml && a.machine_options)
        throw Usage{"create: " + a.dir.string() +
                    " has a machine.toml already; machine options are for a new folder (change machine.toml instead)"};

    machine::MachineConfig config;
    folder::CreateOptions format;
    std::vector<bool> image_kept(2);
    if (!has_toml) {
        config = new_machine(a, format);
        check_format(a, config, format);
        // What the options make must load as the owner's file would.
        try {
            folder::parse_machine_toml(folder::machine_toml_text(config), a.dir);
        } catch (const machine::LoadError& e) {
            // Given as a usage error with the fault alone, because the machine.toml it speaks of
            // has not been written and the cause is an option.
            throw Usage{"create: " + e.fault};
        }
        for (int i = 0; i < 2; ++i)
            if (a.images[i]) {
                check_adopted_image(*a.images[i], drive_name(i)[0], *config.disks[i], a.keep_tail);
                // An image already there is one a stopped create copied,
                // or not ours to replace.
                const fs::path& image = config.disks[i]->image;
                if (present(image) && !is_copy_of(image, *a.images[i]))
                    throw Refused{image.string() + ": there already; --image makes a new one"};
                // Past the test above, an image that is there is a copy of the one named, so
                // make_files leaves it and does not adopt it again.
                image_kept[i] = present(image);
            }
        check_existing_drive_files(config);
    }
    std::error_code ec;
    // Asked before the folder is made, so that a failure takes away only a folder this run
    // created. Parent folders that create_directories adds are not removed.
    const bool dir_made = !fs::exists(a.dir, ec);
    fs::create_directories(a.dir, ec);
    if (ec) throw machine::LoadError{machine::LoadError::cannot_access, a.dir, "cannot be made (" + ec.message() + ")"};
    try {
        return make_files(a, has_toml, config, format, image_kept);
    } catch (...) {
        // The form with an error code keeps a failed removal, as of a folder that is not empty,
        // from throwing in place of the error passed on below.
        if (dir_made) fs::remove(a.dir, ec);  // only where nothing is left in it
        throw;
    }
}

}  // namespace pcmachine
