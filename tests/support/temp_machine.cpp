/*
 * Builds a machine folder on disk from MachineOptions and runs programs on it headless. The
 * constructor writes machine.toml, and cmos.bin when given, loads the folder back through config()
 * and then has the drive files and remaining state created. Each run loads the folder afresh, so
 * it starts from what the files hold by then; cmos() and printer_output() read files of the
 * folder's machine too. The fixed clock is kept in the object and laid over each loaded
 * configuration.
 */
#include "tests/support/temp_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "folder/folder.h"
#include "tests/support/files.h"
#include "machine/machine.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The folder's machine, written out as an owner's machine.toml would be.
machine::MachineConfig folder_config(const MachineOptions& o, const fs::path& dir) {
    machine::MachineConfig c = folder::default_config(dir);
    c.model = o.model;
    c.rom_byte = o.rom_byte;
    c.cpu_mhz = 8;
    c.video = o.video;
    c.fpu_kind = o.fpu;
    c.fpu_fault = o.fpu_fault;
    c.fpu_switch = o.fpu_switch;
    c.printer_state = o.printer;
    const std::optional<DriveOptions>* drives[2] = {&o.c, &o.d};
    for (int i = 0; i < 2; ++i) {
        // Whatever the default configuration holds for this drive is cleared, so a drive without
        // options is absent.
        c.disks[i].reset();
        if (!*drives[i]) continue;
        const DriveOptions& d = **drives[i];
        const std::string image = std::string("disk-") + (i == 0 ? 'c' : 'd') + ".img";
        machine::DriveSpec drive_spec;
        drive_spec.image = dir / image;
        drive_spec.track_store = dir / (image + folder::track_store_suffix);
        drive_spec.cylinders = d.cylinders;
        drive_spec.heads = d.heads;
        drive_spec.sectors = d.sectors;
        drive_spec.highest_cylinder = d.highest_cylinder;
        drive_spec.defects = d.defects;
        c.disks[i] = drive_spec;
    }
    return c;
}

}  // namespace

TempMachine::TempMachine(const MachineOptions& options) : clock_(options.clock) {
    std::string pattern = (fs::temp_directory_path() / "pcmaint-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;

    write_file(dir_ / "machine.toml", folder::machine_toml_text(folder_config(options, dir_)));
    if (options.cmos) write_file(dir_ / "cmos.bin", std::string(options.cmos->begin(), options.cmos->end()));

    // Needs machine.toml in place, for the folder is read back here and the drives below come from
    // what was loaded.
    const machine::MachineConfig cfg = config();
    folder::CreateOptions create;
    const std::optional<DriveOptions>* drives[2] = {&options.c, &options.d};
    for (int i = 0; i < 2; ++i) {
        if (!*drives[i]) continue;
        // One interleave for the folder: drive C's, else drive D's.
        if (i == 0 || !options.c) create.interleave = (*drives[i])->interleave;
        create.marked_bad[i] = (*drives[i])->marked_bad;
    }
    // CreateOptions carries one interleave, so 3 for C and nullopt (unformatted) for D cannot go
    // through it together. The inequality holds for a value against nullopt as well.
    if (options.c && options.d && options.c->interleave != options.d->interleave) {
        // Different formats per drive: make each drive's files by itself.
        for (int i = 0; i < 2; ++i)
            folder::create_drive_files(*cfg.disks[i], options.model, (*drives[i])->interleave,
                                        (*drives[i])->marked_bad);
    }
    folder::create_missing_state(cfg, create);
}

TempMachine::~TempMachine() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

machine::MachineConfig TempMachine::config() const {
    machine::MachineConfig c = folder::load_folder(dir_);
    c.fixed_clock = clock_;
    return c;
}

host::RunResult TempMachine::run(host::ProgramMain program, std::string_view keys, std::string_view tail,
                                 std::string* trace, uint32_t trace_devices) {
    // Declared before the machine and so destroyed after it: the lock object outlives everything
    // the machine does with the folder.
    folder::FolderLock lock(dir_);
    machine::Machine m(config());
    lock.keep();
    std::ostringstream trace_text;
    if (trace) {
        m.trace().set_output(&trace_text);
        m.trace().set_devices(trace_devices);
    }
    host::RunResult result = host::run_headless(m, program, keys, tail);
    // Filled only once the run has returned; an exception leaves the caller's string as it was.
    if (trace) *trace = trace_text.str();
    return result;
}

std::string TempMachine::printer_output() const { return read_file(config().printer_output); }

std::array<uint8_t, 64> TempMachine::cmos() const {
    std::array<uint8_t, 64> regs{};
    const std::string bytes = read_file(dir_ / "cmos.bin");
    // A short or missing file leaves the remaining registers 0, and bytes past the 64th are
    // ignored.
    for (size_t i = 0; i < regs.size() && i < bytes.size(); ++i) regs[i] = uint8_t(bytes[i]);
    return regs;
}

}  // namespace testsupport
