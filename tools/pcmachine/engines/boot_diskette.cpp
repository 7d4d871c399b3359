// The engines qemu and bochs: the folder's PC in the emulator (its drives
// as IDE disks at their geometry, its clock, its printer; for Bochs a copy
// of its CMOS) booting the boot diskette, whose test mode over COM1 takes
// the key script one key at a time and sends the screens back. The
// diskette runs the user's .COM files: the same programs a person runs.
#include <fstream>

#include "folder/escaped.h"
#include "host/boot_script.h"
#include "platform/dos/script_link.h"
#include "tools/pcmachine/boot_emulators.h"
#include "tools/pcmachine/engines/engine.h"
#include "tools/pcmachine/engines/process.h"
#include "tools/pcmachine/engines/run_signals.h"
#include "tools/pcmachine/engines/saved_terminal.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;
namespace dos = platform::dos;

// The longest the emulator may stay silent: a Surface Analysis of a large
// drive sends nothing until it asks for a key.
constexpr std::chrono::minutes step_limit{20};

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using CmosWrites = std::vector<std::pair<uint8_t, uint8_t>>;

// The key script's records as keys and snapshots again, and the CMOS
// registers it starts with.
std::vector<host::KeyItem> items_of(const std::vector<uint8_t>& script, CmosWrites& cmos) {
    std::vector<host::KeyItem> items;
    for (size_t at = 0; at + dos::script_record_size <= script.size(); at += dos::script_record_size) {
        const uint8_t* r = script.data() + at;
        host::KeyItem item;
        if (r[0] == 'M') {
            cmos.emplace_back(r[1], r[2]);
            continue;
        }
        if (r[0] == 'K') {
            item.key.ascii = r[1];
            item.key.scan = r[2];
            item.key.ctrl_break = r[3] != 0;
        } else if (r[0] == 'S') {
            item.kind = host::KeyItem::Kind::snap;
        } else {
            continue;  // the clock: the emulator's own starts there
        }
        items.push_back(item);
    }
    return items;
}

uint8_t hex_digit(char c) { return uint8_t(c <= '9' ? c - '0' : c - 'A' + 10); }

// A run's screens as the test copy's screen records.
std::vector<uint8_t> screen_records(const host::RunResult& r) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < r.snaps.size(); ++i) {
        const host::Snapshot& s = r.snaps[i];
        const bool last = i + 1 == r.snaps.size();
        std::vector<uint8_t> rec(dos::screen_record_size, 0);
        rec[0] = last ? 'E' : 'S';
        rec[1] = uint8_t(s.mode);
        rec[2] = uint8_t(s.cursor_row);
        rec[3] = uint8_t(s.cursor_col);
        if (last) {
            switch (r.reason) {
            case machine::EndReason::dos_exit: rec[4] = uint8_t(dos::End::exit); break;
            case machine::EndReason::keys_exhausted: rec[4] = uint8_t(dos::End::keys_ran_out); break;
            case machine::EndReason::restart: rec[4] = uint8_t(dos::End::restart); break;
            case machine::EndReason::ctrl_break: rec[4] = uint8_t(dos::End::interrupted); break;
            }
            rec[5] = uint8_t(r.exit_status);
        }
        for (size_t row = 0; row < 25; ++row)
            for (size_t col = 0; col < 80; ++col) {
                uint8_t* cell = &rec[dos::screen_header_size + 2 * (row * 80 + col)];
                cell[0] = uint8_t(s.raw_rows[row][col]);
                cell[1] = uint8_t(hex_digit(s.attrs[row][2 * col]) << 4 | hex_digit(s.attrs[row][2 * col + 1]));
            }
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

std::array<uint8_t, 64> folder_cmos(const EngineRun& run) {
    const std::vector<uint8_t> bytes = read_file(run.cmos);
    if (bytes.size() < 64) throw EngineError{run.cmos.string() + " is not a 64-byte CMOS image"};
    std::array<uint8_t, 64> cmos{};
    std::copy(bytes.begin(), bytes.begin() + 64, cmos.begin());
    return cmos;
}

// An emulator's words, each line with its control characters escaped.
std::string escaped_lines(const std::string& text) {
    std::string out;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        out += folder::escaped(std::string_view(text).substr(from, to - from)) + "\n";
        from = to + 1;
    }
    return out;
}

class BootDiskette : public Engine {
public:
    bool sets_printer_state() const override { return false; }
    bool boots_diskette() const override { return true; }

    EngineResult run_scripted(const EngineRun& run) override {
        need(program_name());
        const std::string file = host::boot_program_file(run.program.filename().string());
        if (file.empty()) throw EngineError{run.program.string() + " is not on the boot diskette"};
        const EmulatorFiles files = prepare(run);
        const fs::path log = run.work / (name() + ".log");
        host::RunResult result;
        try {
            std::unique_ptr<host::BootLink> link = start(run, files, log);
            CmosWrites cmos;
            const std::vector<host::KeyItem> items = items_of(run.script, cmos);
            result = host::run_boot_script(*link, file, run.tail, items, step_limit, nullptr, cmos);
        } catch (const host::BootLinkError& e) {
            finish(run, files);
            return {{}, e.message + "\n" + log_tail(log, 10)};
        }
        finish(run, files);
        return {screen_records(result), ""};
    }

protected:
    virtual std::string program_name() const = 0;
    virtual std::unique_ptr<host::BootLink> start(const EngineRun& run, const EmulatorFiles& files,
                                                  const fs::path& log) = 0;
    // After the emulator stopped: what it printed, where the folder keeps it.
    virtual void finish(const EngineRun&, const EmulatorFiles&) {}

    // The run's program and tail for the diskette's menu to start; a
    // program not on the diskette opens coprotest's entry.
    static host::BootStarter starter(const EngineRun& run) {
        const char key = host::boot_menu_key(host::boot_program_file(run.program.filename().string()));
        return host::BootStarter(key ? key : '3', run.tail);
    }

    // The emulator in the person's terminal, opening on the program: its
    // keys are the terminal's. 0 when it ended of itself (the PC switched
    // off), -1 when a signal to pcmachine ended it; an emulator that failed
    // or was killed is an EngineError with its last words.
    int run_in_terminal(const EngineRun& run, const std::vector<std::string>& argv) {
        if (!::isatty(1)) throw EngineError{name() + " shows the PC in the terminal; standard output is no terminal"};
        ProcessCommand command;
        command.argv = argv;
        command.argv[0] = find_on_path(argv[0]).string();
        command.directory = run.work;
        command.terminal = true;
        command.log = run.work / (name() + ".err");
        int status = 0;
        {
            SavedTerminal terminal;
            status = run_process(command, [] { return RunSignals::caught() != 0; }, std::chrono::hours(24 * 365));
            if (status > 128) terminal.tidy_screen();
        }
        if (status == -1 || status == 0) return status;
        const std::string said = escaped_lines(log_tail(command.log, 10));
        throw EngineError{name() + " ended with " +
                              (status > 128 ? "signal " + std::to_string(status - 128)
                                            : "exit status " + std::to_string(status)) +
                              (said.empty() ? "" : "\n" + said.substr(0, said.size() - 1)),
                          true};
    }

    static void need(const std::string& program) {
        if (find_on_path(program).empty())
            throw EngineError{program + " is not installed (Debian package " +
                              (program == "bochs" ? "bochs, with bochsbios, vgabios and bochs-term" : "qemu-system-x86") +
                              ")"};
    }

    // The diskette from the .COM folder (the caller saw it there), and the run's copies.
    static EmulatorFiles prepare(const EngineRun& run) {
        EmulatorFiles files;
        for (const EngineDrive& d : run.drives) files.drive_images[d.index] = d.image;
        files.printer_output = run.printer_output;
        files.bochs_printer_output = run.work / "printer-bochs.out";
        files.floppy = run.work / "pcmaint-boot.img";
        fs::copy_file(run.dos_dir / "pcmaint-boot.img", files.floppy);
        files.bochs_cmos = run.work / "cmos-bochs.bin";
        return files;
    }
};

class Qemu : public BootDiskette {
public:
    std::string name() const override { return "qemu"; }
    // QEMU loads no CMOS image: the diskette writes the folder's registers.
    bool cmos_through_program() const override { return true; }

    int run_for_person(const EngineRun& run) override {
        need(program_name());
        const EmulatorFiles files = prepare(run);
        const host::BootStarter com1 = starter(run);
        return run_in_terminal(run,
                               qemu_boot_command(*run.config, folder_cmos(run), files, run.clock, false, com1.device()));
    }

protected:
    std::string program_name() const override { return qemu_program; }
    std::unique_ptr<host::BootLink> start(const EngineRun& run, const EmulatorFiles& files,
                                          const fs::path& log) override {
        return std::make_unique<host::BootLink>(
            qemu_boot_command(*run.config, folder_cmos(run), files, run.clock, true), log);
    }
};

class Bochs : public BootDiskette {
public:
    std::string name() const override { return "bochs"; }
    bool cmos_through_program() const override { return false; }  // it loads the copy

    // Debian's Bochs keeps the terminal for its debugger, and its term
    // display draws nothing there: a person is sent to QEMU.
    int run_for_person(const EngineRun&) override {
        throw EngineError{"bochs cannot show the PC in a terminal (its debugger holds it): use --engine qemu, "
                          "or give --keys to run bochs headless"};
    }

protected:
    std::string program_name() const override { return "bochs"; }
    std::unique_ptr<host::BootLink> start(const EngineRun& run, const EmulatorFiles& files,
                                          const fs::path& log) override {
        return std::make_unique<host::BootLink>(
            [&](const std::string& device) {
                return bochs_boot_command(write_config(run, files, device), commands(run));
            },
            log);
    }
    // Bochs empties its printer file when it starts: its bytes are added
    // to the folder's printer output afterwards.
    void finish(const EngineRun& run, const EmulatorFiles& files) override {
        const std::vector<uint8_t> printed = read_file(files.bochs_printer_output);
        if (printed.empty() || run.printer_output.empty()) return;
        std::ofstream out(run.printer_output, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(printed.data()), std::streamsize(printed.size()));
    }

private:
    static fs::path commands(const EngineRun& run) {
        const fs::path p = run.work / "bochs.rc";
        std::ofstream(p) << "c\n";
        return p;
    }
    static fs::path write_config(const EngineRun& run, const EmulatorFiles& files, const std::string& serial) {
        const std::array<uint8_t, 64> cmos = folder_cmos(run);
        const std::array<uint8_t, 128> image = bochs_cmos(*run.config, cmos, true);
        std::ofstream(files.bochs_cmos, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 128);
        const fs::path config = run.work / "bochsrc";
        std::ofstream out(config);
        out << bochs_boot_config(*run.config, cmos, files, run.clock, serial, run.work / "bochs.log", BochsBios::bochs);
        if (!out) throw EngineError{"cannot write " + config.string()};
        return config;
    }
};

}  // namespace

std::unique_ptr<Engine> make_qemu_engine() { return std::make_unique<Qemu>(); }
std::unique_ptr<Engine> make_bochs_engine() { return std::make_unique<Bochs>(); }

}  // namespace pcmachine
