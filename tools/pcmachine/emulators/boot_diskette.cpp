// The engines qemu and bochs: the folder's PC in the emulator (its drives
// as IDE disks at their geometry, its clock, its printer; for Bochs a copy
// of its CMOS) booting the boot diskette, whose test mode over COM1 takes
// the keys one at a time and sends the screens back. The diskette runs the
// user's .COM files: the same programs a person runs.
#include <unistd.h>

#include <fstream>

#include "bootdisk/link_protocol.h"
#include "tools/pcmachine/emulators/boot_emulators.h"
#include "tools/pcmachine/emulators/boot_script.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/com1_starter.h"
#include "tools/pcmachine/emulators/engine.h"
#include "tools/pcmachine/emulators/run_files.h"
#include "tools/pcmachine/emulators/saved_terminal.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;

// The longest the emulator may stay silent: a Surface Analysis of a large
// drive sends nothing until it asks for a key.
constexpr std::chrono::minutes step_limit{20};

using CmosWrites = std::vector<std::pair<uint8_t, uint8_t>>;

class BootDiskette : public Engine {
public:
    bool sets_printer_state() const override { return false; }
    bool boots_diskette() const override { return true; }
    size_t longest_tail() const override { return bootlink::longest_tail; }

    host::RunResult run_scripted(const EngineStart& run, const std::vector<host::KeyItem>& items) override {
        need(program_name());
        const std::string file = boot_program_file(run.program.filename().string());
        if (file.empty()) throw EngineError{run.program.string() + " is not on the boot diskette"};
        const EmulatorFiles files = making_run_files(run.work, [&] { return prepare(run); });
        const fs::path log = run.work / (name() + ".log");
        try {
            std::unique_ptr<BootLink> link = start(run, files, log);
            run.started();
            link->set_run_limit(std::chrono::steady_clock::now() + scripted_run_limit(),
                                limit_text(scripted_run_limit()));
            std::array<uint8_t, 64> at_restart{};
            host::RunResult result = run_boot_script(*link, file, run.tail, items, step_limit, &at_restart,
                                                     cmos_in_a_file() ? CmosWrites{} : cmos_writes(run));
            if (run.cmos_back && !cmos_in_a_file()) {
                if (result.reason == machine::EndReason::restart) {
                    run.cmos_back(at_restart);
                } else {
                    // The diskette asks for a key after the program's end too.
                    link->expect(BootEvent::Kind::key, step_limit);
                    link->ask_cmos();
                    run.cmos_back(link->expect(BootEvent::Kind::cmos, step_limit).cmos);
                }
            }
            link.reset();
            finish(run, files);
            return result;
        } catch (const BootLinkError& e) {
            finish(run, files);
            throw EngineFailure{e.emulator_ended ? name() + " ended before the program did" : e.message, log_tail(log, 10)};
        }
    }

protected:
    virtual std::string program_name() const = 0;
    // Whether the emulator loads its CMOS from a file (Bochs). One that
    // keeps it in no file (QEMU) gets the folder's registers from the
    // diskette at the start, and a --write run reads them back at its end.
    virtual bool cmos_in_a_file() const { return true; }
    virtual std::unique_ptr<BootLink> start(const EngineStart& run, const EmulatorFiles& files, const fs::path& log) = 0;
    // After the emulator stopped: what it printed, where the folder keeps it.
    virtual void finish(const EngineStart&, const EmulatorFiles&) {}

    // The run's program and tail for the diskette's menu to start; a
    // program not on the diskette opens coprotest's entry.
    static BootStarter starter(const EngineStart& run) {
        const char key = boot_menu_key(boot_program_file(run.program.filename().string()));
        return BootStarter(key ? key : bootlink::tail_key, run.tail);
    }

    // The emulator in the person's terminal, opening on the program; the
    // terminal given back however the run ends. 0 when the emulator ended
    // of itself (the PC switched off); one that failed or was killed is an
    // EngineFailure with its last words.
    int run_in_terminal(const EngineStart& run, const std::vector<std::string>& argv) {
        if (!::isatty(1)) throw EngineError{name() + " shows the PC in the terminal; standard output is no terminal"};
        ChildCommand command = child_command(name(), argv, run.work / (name() + ".err"));
        command.directory = run.work;
        command.terminal_input = true;  // a person types on it
        command.output = 1;             // and sees it: only its standard error goes to the log
        command.keep = run.keep_open;
        int status = 0;
        {
            SavedTerminal terminal;
            Child emulator(command);
            run.started();
            while (!emulator.wait(std::chrono::hours(1))) {  // a stop signal throws: the emulator is ended first
            }
            status = emulator.status();
            if (status > 128) terminal.tidy_screen();
        }
        if (status == 0) return 0;
        throw EngineFailure{name() + " ended with " +
                                (status > 128 ? "signal " + std::to_string(status - 128)
                                              : "exit status " + std::to_string(status)),
                            log_tail(command.log, 10)};
    }

    // The folder's registers that the diskette may write into the machine's CMOS.
    static CmosWrites cmos_writes(const EngineStart& run) {
        CmosWrites writes;
        for (uint8_t reg = 0; reg < bootlink::cmos_registers; ++reg)
            if (bootlink::cmos_writable(reg)) writes.emplace_back(reg, run.cmos[reg]);
        return writes;
    }

    static void need(const std::string& program) {
        if (find_on_path(program).empty())
            throw EngineError{program + " is not installed (Debian package " +
                              (program == "bochs" ? "bochs, with bochsbios, vgabios and bochs-term" : "qemu-system-x86") +
                              ")"};
    }

    // The diskette from the .COM folder (the caller saw it there), and the run's copies.
    static EmulatorFiles prepare(const EngineStart& run) {
        EmulatorFiles files;
        for (const EngineDrive& d : run.drives) files.drive_images[d.index] = d.image;
        files.printer_output = run.printer_output;
        files.bochs_printer_output = run.work / "printer-bochs.out";
        files.floppy = run.work / "pcmaint-boot.img";
        fs::copy_file(run.dos_dir / "pcmaint-boot.img", files.floppy);
        files.bochs_cmos = run.work / "cmos-bochs.bin";
        return files;
    }

    ChildCommand headless(const EngineStart& run, const std::vector<std::string>& argv, const fs::path& log) const {
        ChildCommand command = child_command(name(), argv, log);
        command.directory = run.work;
        command.keep = run.keep_open;
        return command;
    }
};

class Qemu : public BootDiskette {
public:
    std::string name() const override { return "qemu"; }

    int run_for_person(const EngineStart& run) override {
        need(program_name());
        const EmulatorFiles files = making_run_files(run.work, [&] { return prepare(run); });
        const BootStarter com1 = starter(run);
        return run_in_terminal(run, qemu_boot_command(*run.config, run.cmos, files, run.clock, false, com1.device()));
    }

protected:
    std::string program_name() const override { return qemu_program; }
    bool cmos_in_a_file() const override { return false; }
    std::unique_ptr<BootLink> start(const EngineStart& run, const EmulatorFiles& files, const fs::path& log) override {
        return std::make_unique<BootLink>(
            headless(run, qemu_boot_command(*run.config, run.cmos, files, run.clock, true), log));
    }
};

class Bochs : public BootDiskette {
public:
    std::string name() const override { return "bochs"; }

    // Debian's Bochs keeps the terminal for its debugger, and its term
    // display draws nothing there: a person is sent to QEMU.
    int run_for_person(const EngineStart&) override {
        throw EngineError{"bochs cannot show the PC in a terminal (its debugger holds it): use --engine qemu, "
                          "or give --keys to run bochs headless"};
    }

protected:
    std::string program_name() const override { return "bochs"; }
    std::unique_ptr<BootLink> start(const EngineStart& run, const EmulatorFiles& files, const fs::path& log) override {
        note_image_locks(run);
        return std::make_unique<BootLink>([&](const std::string& device) {
            return headless(run, bochs_boot_command(write_config(run, files, device), commands(run)), log);
        });
    }
    // Bochs empties its printer file when it starts: its bytes are added
    // to the folder's printer output afterwards. The lock files it made
    // beside the images go: Bochs leaves them when it is ended.
    void finish(const EngineStart& run, const EmulatorFiles& files) override {
        remove_made_outside(run.work);
        const std::vector<uint8_t> printed = read_bounded(files.bochs_printer_output, printed_bound);
        if (printed.empty() || run.printer_output.empty()) return;
        std::ofstream out(run.printer_output, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(printed.data()), std::streamsize(printed.size()));
    }

private:
    // More than any run prints: diskprep's longest printout is a few KB.
    static constexpr uint64_t printed_bound = 16 << 20;

    // Bochs locks an image by a file NAME.lock beside it; one that is not
    // there yet is noted as this run's, so that it goes at the end (or with
    // the scratch folder of a killed run).
    static void note_image_locks(const EngineStart& run) {
        for (const EngineDrive& d : run.drives)
            if (!d.is_copy) note_made_outside(run.work, fs::path(d.image.string() + ".lock"));
    }

    static fs::path commands(const EngineStart& run) {
        const fs::path p = run.work / "bochs.rc";
        std::ofstream(p) << "c\n";
        return p;
    }
    static fs::path write_config(const EngineStart& run, const EmulatorFiles& files, const std::string& serial) {
        const std::array<uint8_t, 128> image = bochs_cmos(*run.config, run.cmos, true);
        std::ofstream(files.bochs_cmos, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 128);
        const fs::path config = run.work / "bochsrc";
        std::ofstream out(config);
        out << bochs_boot_config(*run.config, run.cmos, files, run.clock, serial, run.work / "bochs.log", BochsBios::bochs);
        if (!out) throw EngineError{"cannot write " + config.string()};
        return config;
    }
};

}  // namespace

std::unique_ptr<Engine> make_qemu_engine() { return std::make_unique<Qemu>(); }
std::unique_ptr<Engine> make_bochs_engine() { return std::make_unique<Bochs>(); }

}  // namespace pcmachine
