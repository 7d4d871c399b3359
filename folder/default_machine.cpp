// The default machine, the state files of a new folder, the folder lock.
#include "folder/folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "folder/cmos_image.h"
#include "machine/clock.h"
#include "machine/file_io.h"
#include "machine/fpu.h"
#include "machine/state_file.h"

namespace fs = std::filesystem;

namespace folder {

namespace {

// The default drive C: one track already marked bad and one gone
// unreadable, both away from the diagnostic cylinder (614), so that a
// first Surface Analysis shows one of each.
constexpr folder::TrackRef default_marked_track{300, 1};
constexpr machine::DefectSpec default_unreadable_track{100, 2, 0, machine::DefectOp::read, 0x10, 0};

// Base memory 640 KB; extended memory 384 KB, the rest of the first MB.
constexpr uint16_t default_base_kb = 640;
constexpr uint16_t default_extended_kb = 384;

[[noreturn]] void write_fault(const fs::path& p, int e) {
    throw machine::LoadError{machine::LoadError::cannot_access, p,
                             std::string("cannot be written (") + std::strerror(e) + ")"};
}

// Writes a file that does not exist yet, whole or not at all: the bytes go
// to a temporary name first and are then linked under their name, which
// fails rather than replaces when the name exists meanwhile.
bool write_new_file(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) return false;
    const fs::path tmp = machine::temporary_name(p);
    int fd = machine::create_temporary(tmp);
    if (fd < 0) write_fault(p, errno);
    if (!machine::write_all(fd, bytes.data(), bytes.size())) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        write_fault(p, e);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        write_fault(p, e);
    }
    int r = ::link(tmp.c_str(), p.c_str());
    int e = errno;
    ::unlink(tmp.c_str());
    if (r != 0 && e != EEXIST) write_fault(p, e);
    return r == 0;
}

}  // namespace

// The machine's own answer, so the check lives in one place.

machine::MachineConfig default_config(const fs::path& dir) {
    machine::MachineConfig c;
    c.folder = dir;
    c.model = 0xFC;
    c.rom_byte = 0x32;
    c.cpu_mhz = 8;
    c.video = machine::VideoKind::color;
    c.fpu_kind = machine::host_has_x87() ? machine::FpuKind::host : machine::FpuKind::emulated;
    c.fpu_fault.clear();
    c.fpu_switch = true;
    c.printer_output = dir / "printer.txt";
    c.printer_state = machine::PrinterState{};
    machine::DriveSpec d;
    d.image = dir / "disk-c.img";
    d.track_store = dir / ("disk-c.img" + std::string(track_store_suffix));
    d.cylinders = 615;
    d.heads = 4;
    d.sectors = 17;
    d.defects = {default_unreadable_track};
    c.disks[0] = d;
    c.disks[1].reset();
    c.cmos_file = dir / cmos_file_name;
    c.clock_offset_file = dir / clock_offset_file_name;
    return c;
}

CreateOptions default_create_options() {
    CreateOptions o;
    o.interleave = 3;
    o.marked_bad[0] = {default_marked_track};
    return o;
}

void create_default_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw machine::LoadError{machine::LoadError::cannot_access, dir, "cannot be made (" + ec.message() + ")"};
    // An owner's machine.toml already there is kept, and so is its format:
    // the default marks belong to the default drive only.
    if (fs::symlink_status(dir / machine_toml_name, ec).type() != fs::file_type::not_found) {
        create_missing_state(load_folder(dir), CreateOptions{});
        return;
    }
    // The state first, machine.toml last: a run killed on the way leaves a
    // folder without machine.toml, holding whole files only, which the next
    // first use finishes (holds_only_first_use_leftovers).
    const machine::MachineConfig ours = default_config(dir);
    const machine::MachineConfig config = parse_machine_toml(machine_toml_text(ours), dir);
    create_missing_state(config, default_create_options());
    write_new_machine_toml(ours);
    remove_leftovers(config);
}

namespace {

// machine.toml and every state file the machine names.
std::vector<fs::path> machine_files(const machine::MachineConfig& c) {
    std::vector<fs::path> files = {c.folder / machine_toml_name, c.cmos_file, c.clock_offset_file};
    if (!c.printer_output.empty()) files.push_back(c.printer_output);
    for (const auto& d : c.disks)
        if (d) files.insert(files.end(), {d->image, d->track_store});
    return files;
}

}  // namespace

fs::path bochs_cmos_file(const machine::MachineConfig& c) { return c.cmos_file.parent_path() / "cmos-bochs.bin"; }

fs::path bochs_printer_file(const machine::MachineConfig& c) {
    const fs::path& p = c.printer_output;
    return p.empty() ? p : p.parent_path() / (p.stem().string() + "-bochs" + p.extension().string());
}

std::vector<fs::path> own_files(const machine::MachineConfig& c) {
    std::vector<fs::path> files = machine_files(c);
    files.insert(files.end(), {bochs_cmos_file(c), c.folder / lock_file_name});
    if (!c.printer_output.empty()) files.push_back(bochs_printer_file(c));
    return files;
}

namespace {

// The files of the default machine, by name, as first use makes them.
bool default_machine_file(const fs::path& dir, const std::string& name) {
    for (const fs::path& f : machine_files(default_config(dir))) {
        if (f.filename() == name && f != dir / machine_toml_name) return true;
        if (machine::is_temporary_of(f, dir / name)) return true;
    }
    return name == lock_file_name;
}

}  // namespace

bool holds_only_first_use_leftovers(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec) || e.is_symlink(ec)) return false;
        if (!default_machine_file(dir, e.path().filename().string())) return false;
    }
    return !ec;
}

void remove_leftovers(const machine::MachineConfig& config) {
    const std::vector<fs::path> files = own_files(config);
    // Each folder that holds state files is listed once, not once a file.
    std::vector<fs::path> folders;
    for (const fs::path& f : files)
        if (std::find(folders.begin(), folders.end(), f.parent_path()) == folders.end())
            folders.push_back(f.parent_path());
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const bool leftover = std::any_of(files.begin(), files.end(),
                                              [&](const fs::path& f) { return machine::is_temporary_of(f, e.path()); });
            if (leftover && !e.is_directory(ec)) ::unlink(e.path().c_str());
        }
    }
}

bool write_new_machine_toml(const machine::MachineConfig& config) {
    return write_new_file(config.folder / machine_toml_name, machine_toml_text(config));
}

// A file named in a subfolder ("drives/d.img") gets its subfolder; the
// path rule has already kept it inside the machine folder.
static void make_parent(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec)
        throw machine::LoadError{machine::LoadError::cannot_access, p.parent_path(),
                                 "cannot be made (" + ec.message() + ")"};
}

void create_missing_state(const machine::MachineConfig& config, const CreateOptions& options) {
    for (const auto& d : config.disks)
        if (d) {
            make_parent(d->image);
            make_parent(d->track_store);
        }
    make_parent(config.cmos_file);
    if (!config.printer_output.empty()) make_parent(config.printer_output);
    for (int i = 0; i < 2; ++i) {
        if (!config.disks[i]) continue;
        const machine::DriveSpec& d = *config.disks[i];
        std::error_code ec;
        const bool image_there = fs::exists(fs::symlink_status(d.image, ec));
        const bool store_there = fs::exists(fs::symlink_status(d.track_store, ec));
        const bool adopted = image_there && !store_there && !options.interleave_given;
        folder::create_drive_files(d, config.model, adopted ? folder::interleave_unknown : options.interleave,
                                   options.marked_bad[i]);
    }
    std::array<uint8_t, 64> cmos = default_cmos(config);
    write_new_file(config.cmos_file, std::string_view(reinterpret_cast<const char*>(cmos.data()), cmos.size()));
    // The printer's output starts empty; the clock offset file is the
    // clock's own and a missing one means no offset.
    if (!config.printer_output.empty()) write_new_file(config.printer_output, "");
}

std::string outside_write_note(const machine::MachineConfig& config, const machine::DriveSpec& drive) {
    auto name = [&](const fs::path& p) { return p.lexically_relative(config.folder).generic_string(); };
    return name(drive.image) + " was changed by another program since pcmaint last wrote it; the bad marks in " +
           name(drive.track_store) + " and the defects in machine.toml still apply";
}

std::array<uint8_t, 64> default_cmos(const machine::MachineConfig& config) {
    using namespace cmos;
    using namespace platform::cmos;
    using platform::to_bcd;
    Image r{};
    // The clock registers as the clock chip shows the machine's time; a new
    // folder has no offset yet.
    machine::ClockTime now = machine::split_time(config.fixed_clock ? *config.fixed_clock : machine::host_local_time());
    r[seconds] = to_bcd(now.seconds);
    r[minutes] = to_bcd(now.minutes);
    r[hours] = to_bcd(now.hours);
    r[weekday] = to_bcd(now.weekday);
    r[day] = to_bcd(now.day);
    r[month] = to_bcd(now.month);
    r[year] = to_bcd(now.year);
    r[century] = to_bcd(now.century);
    r[status_a] = 0x26;  // 32.768 kHz time base, 1024 Hz periodic rate
    r[status_b] = 0x02;  // 24-hour mode, BCD, clock running
    r[status_d] = 0x80;  // battery good: the registers are valid
    r[diagnostic] = 0x00;
    r[diskettes] = uint8_t(diskette_2hd << 4 | diskette_none);
    for (int i = 0; i < 2; ++i)
        if (config.disks[i]) {
            const machine::DriveSpec& d = *config.disks[i];
            set_fixed_disk_type(r, i, disk_type_for(d.cylinders, d.heads, d.sectors));
        }
    uint8_t video = config.video == machine::VideoKind::mono ? video_mono : video_color80;
    r[equipment] = uint8_t(equip_diskettes | (config.fpu_kind != machine::FpuKind::none ? equip_coprocessor : 0) |
                           video << 4 | (1 - 1) << 6);  // one diskette drive
    set_word(r, base_low, default_base_kb);
    set_word(r, ext_low, default_extended_kb);
    set_word(r, ext_copy_low, default_extended_kb);
    store_checksum(r);
    return r;
}

}  // namespace folder
