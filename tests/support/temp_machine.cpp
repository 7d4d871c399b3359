#include "tests/support/temp_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/folder.h"
#include "machine/machine.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

const char* fpu_kind_name(machine::FpuKind k) {
    switch (k) {
    case machine::FpuKind::host: return "host";
    case machine::FpuKind::emulated: return "emulated";
    case machine::FpuKind::none: return "none";
    }
    return "emulated";
}

const char* defect_op_name(machine::DefectOp op) {
    switch (op) {
    case machine::DefectOp::read: return "read";
    case machine::DefectOp::format: return "format";
    case machine::DefectOp::recalibrate: return "recalibrate";
    }
    return "read";
}

std::string machine_toml(const MachineOptions& o) {
    std::ostringstream t;
    t << "model = " << int(o.model) << "\n"
      << "rom_byte = " << int(o.rom_byte) << "\n"
      << "cpu_mhz = 8\n"
      << "video = \"" << (o.video == machine::VideoKind::mono ? "mono" : "color") << "\"\n\n"
      << "[fpu]\n"
      << "kind = \"" << fpu_kind_name(o.fpu) << "\"\n"
      << "fault = \"" << o.fpu_fault << "\"\n"
      << "switch = " << (o.fpu_switch ? "true" : "false") << "\n\n"
      << "[printer]\n"
      << "output = \"printer.txt\"\n"
      << "state = \"" << machine::printer_state_name(o.printer) << "\"\n";
    const std::optional<DriveOptions>* drives[2] = {&o.c, &o.d};
    for (int i = 0; i < 2; ++i) {
        if (!*drives[i]) continue;
        const DriveOptions& d = **drives[i];
        const char letter = i == 0 ? 'c' : 'd';
        t << "\n[disk." << letter << "]\n"
          << "image = \"disk-" << letter << ".img\"\n"
          << "cylinders = " << d.cylinders << "\n"
          << "heads = " << int(d.heads) << "\n"
          << "sectors = " << int(d.sectors) << "\n";
        for (const machine::DefectSpec& x : d.defects)
            t << "\n[[disk." << letter << ".defect]]\n"
              << "cylinder = " << x.cylinder << "\n"
              << "head = " << int(x.head) << "\n"
              << "sector = " << int(x.sector) << "\n"
              << "op = \"" << defect_op_name(x.op) << "\"\n"
              << "status = " << int(x.status) << "\n"
              << "times = " << x.times << "\n";
    }
    return t.str();
}

void write_file(const fs::path& p, const void* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TempMachine::TempMachine(const MachineOptions& options) : clock_(options.clock) {
    std::string pattern = (fs::temp_directory_path() / "pcmaint-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;

    const std::string toml = machine_toml(options);
    write_file(dir_ / "machine.toml", toml.data(), toml.size());
    if (options.cmos) write_file(dir_ / "cmos.bin", options.cmos->data(), options.cmos->size());

    const machine::MachineConfig cfg = config();
    host::CreateOptions create;
    const std::optional<DriveOptions>* drives[2] = {&options.c, &options.d};
    for (int i = 0; i < 2; ++i) {
        if (!*drives[i]) continue;
        // One interleave for the folder: drive C's, else drive D's.
        if (i == 0 || !options.c) create.interleave = (*drives[i])->interleave;
        create.marked_bad[i] = (*drives[i])->marked_bad;
    }
    if (options.c && options.d && options.c->interleave != options.d->interleave) {
        // Different formats per drive: make each drive's files by itself.
        for (int i = 0; i < 2; ++i)
            machine::create_drive_files(*cfg.disks[i], options.model, (*drives[i])->interleave,
                                        (*drives[i])->marked_bad);
    }
    host::create_missing_state(cfg, create);
}

TempMachine::~TempMachine() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

machine::MachineConfig TempMachine::config() const {
    machine::MachineConfig c = host::load_folder(dir_);
    c.fixed_clock = clock_;
    return c;
}

host::RunResult TempMachine::run(host::ProgramMain program, std::string_view keys, std::string_view tail,
                                 std::string* trace, uint32_t trace_devices) {
    host::FolderLock lock(dir_);
    machine::Machine m(config());
    lock.keep();
    std::ostringstream trace_text;
    if (trace) {
        m.trace().set_output(&trace_text);
        m.trace().set_devices(trace_devices);
    }
    host::RunResult result = host::run_headless(m, program, keys, tail);
    if (trace) *trace = trace_text.str();
    return result;
}

std::string TempMachine::printer_output() const { return read_file(config().printer_output); }

std::array<uint8_t, 64> TempMachine::cmos() const {
    std::array<uint8_t, 64> regs{};
    const std::string bytes = read_file(dir_ / "cmos.bin");
    for (size_t i = 0; i < regs.size() && i < bytes.size(); ++i) regs[i] = uint8_t(bytes[i]);
    return regs;
}

}  // namespace testsupport
