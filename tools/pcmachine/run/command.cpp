// pcmachine run: a real program of build/dos/ on an engine, with the
// folder's drives, clock and CMOS; keys, snapshots and exit statuses as the
// programs have them. The engine works on copies of the folder's images
// unless --write is given.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/exit_status.h"
#include "folder/folder.h"
#include "host/keys.h"
#include "host/options.h"
#include "host/snapshot.h"
#include "machine/disk_files.h"
#include "tools/pcmachine/dos_files.h"
#include "tools/pcmachine/emulator_args.h"
#include "tools/pcmachine/engines/engine.h"
#include "tools/pcmachine/engines/run_signals.h"
#include "tools/pcmachine/pcmachine.h"
#include "tools/pcmachine/run/records.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;

constexpr int exit_software = 70;  // the engine ended without the program's end

struct RunOptions {
    fs::path dir;
    std::string engine;
    std::string program;
    std::optional<std::string> keys, keys_file, screen;
    std::optional<std::chrono::sys_seconds> clock;
    bool write = false;
    std::vector<std::string> tail;
};

// The DOS name of each program.
std::optional<std::string> com_name(const std::string& program) {
    if (program == "diskprep") return "DISKPREP.COM";
    if (program == "setup") return "SETUP.COM";
    if (program == "coprotest") return "COPROTST.COM";
    return std::nullopt;
}

RunOptions parse_run(const Args& args) {
    if (args.empty()) throw Usage{"run needs a folder"};
    RunOptions o;
    o.dir = std::string(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw Usage{"option " + std::string(a) + " needs a value"};
            return std::string(args[++i]);
        };
        if (a == "--") {
            for (++i; i < args.size(); ++i) o.tail.emplace_back(args[i]);
        } else if (a == "--engine") {
            o.engine = value();
        } else if (a == "--keys") {
            o.keys = value();
        } else if (a == "--keys-file") {
            o.keys_file = value();
        } else if (a == "--screen") {
            o.screen = value();
        } else if (a == "--clock") {
            const std::string c = value();
            o.clock = host::parse_clock(c);
            if (!o.clock) throw Usage{"--clock wants \"YYYY-MM-DD HH:MM:SS\", not '" + c + "'"};
        } else if (a == "--write") {
            o.write = true;
        } else if (a.substr(0, 2) == "--") {
            throw Usage{"unknown option '" + std::string(a) + "'"};
        } else if (o.program.empty()) {
            o.program = std::string(a);
        } else {
            throw Usage{"unexpected word '" + std::string(a) + "' (a command tail goes after --)"};
        }
    }
    if (o.engine.empty()) throw Usage{"run needs --engine " + engine_names()};
    if (o.program.empty()) throw Usage{"run needs a program: diskprep, setup or coprotest"};
    if (!com_name(o.program)) throw Usage{"unknown program '" + o.program + "' (diskprep, setup or coprotest)"};
    if (o.keys && o.keys_file) throw Usage{"--keys and --keys-file exclude each other"};
    if (!o.tail.empty() && o.program != "coprotest") throw Usage{o.program + " takes no command tail"};
    return o;
}

// The DOS command tail: the words joined by blanks. DOS's command line
// would take a line break, a redirection or a pipe in it as commands of
// their own, so those are refused.
std::string dos_tail(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& w : words) {
        if (!tail.empty()) tail += ' ';
        tail += w;
    }
    for (unsigned char ch : tail)
        if (ch < 0x20 || ch >= 0x7F || ch == '<' || ch == '>' || ch == '|' || ch == '"')
            throw Usage{"the command tail holds a character that DOS's command line would not pass on"};
    if (tail.size() > 126) throw Usage{"the command tail is longer than DOS's 126 characters"};
    return tail;
}

// A scratch folder that goes again at the end of the run.
class ScratchDir {
public:
    ScratchDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pcmachine-run-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw EngineError{"cannot make a scratch folder: " + std::string(std::strerror(errno))};
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (std::getenv("PCMAINT_KEEP_SCRATCH")) std::cerr << "pcmachine: scratch folder kept: " << path_ << "\n";
        else fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<host::KeyItem> keys_of(const RunOptions& o, const Engine& engine, bool& stdin_mode) {
    std::vector<host::KeyItem> items;
    stdin_mode = false;
    if (o.keys) {
        items = host::parse_keys(*o.keys);
    } else if (o.keys_file) {
        std::ifstream in(*o.keys_file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) throw std::system_error(errno, std::generic_category(), *o.keys_file + ": cannot read the keys");
        items = host::parse_keys(text.str());
    } else {
        // Standard input as keys, as the programs take it; read whole, as
        // the engine takes its script before the program starts.
        stdin_mode = true;
        host::ByteKeys bytes([] {
            unsigned char b;
            for (;;) {
                const ssize_t n = ::read(0, &b, 1);
                if (n == 1) return int(b);
                if (n < 0 && errno == EINTR) continue;
                return -1;
            }
        });
        while (auto key = bytes.next()) {
            host::KeyItem item;
            item.key = *key;
            items.push_back(item);
        }
    }
    if (!engine.sets_printer_state())
        for (const host::KeyItem& item : items)
            if (item.kind == host::KeyItem::Kind::printer)
                throw host::UsageError{"<printer> in the keys: the " + engine.name() + " engine has no printer state to set"};
    return items;
}

// With --write the engine writes the folder's own images, in ways the
// track stores do not follow: each store says so from then on.
void mark_written_by_emulator(const machine::MachineConfig& config, const std::string& engine) {
    for (const auto& d : config.disks)
        if (d) machine::mark_emulator_writer(d->track_store, engine);
}

void say(std::string_view messages) {
    std::istringstream lines{std::string(messages)};
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) std::cerr << "pcmachine: " << line << "\n";
}

}  // namespace

int run_command(const Args& args) {
    const RunOptions o = parse_run(args);
    const std::unique_ptr<Engine> engine = make_engine(o.engine);
    if (!engine) throw Usage{"unknown engine '" + o.engine + "' (" + engine_names() + ")"};
    const std::string tail = dos_tail(o.tail);

    const bool for_person = !o.keys && !o.keys_file && ::isatty(0);
    std::vector<host::KeyItem> items;
    bool stdin_mode = false;
    if (!for_person) {
        try {
            items = keys_of(o, *engine, stdin_mode);
        } catch (const host::UsageError& e) {
            throw Usage{e.message};
        } catch (const std::system_error& e) {
            std::cerr << "pcmachine: " << e.what() << "\n";
            return exit_no_input;
        }
    }

    machine::MachineConfig config = folder::load_folder(o.dir);
    config.fixed_clock = o.clock;
    folder::FolderLock lock(o.dir);
    lock.keep();

    std::ofstream screen_out;
    if (o.screen) {
        screen_out.open(*o.screen, std::ios::trunc);
        if (!screen_out) {
            std::cerr << "pcmachine: " << *o.screen << ": cannot write the screens: " << std::strerror(errno) << "\n";
            return exit_cannot_create;
        }
    }

    // A person's run ends on these signals as on its own end: the emulator
    // ended, the terminal given back, the scratch folder removed.
    std::optional<RunSignals> signals;
    if (for_person) signals.emplace();
    try {
        ScratchDir scratch;
        EngineRun run;
        run.config = &config;
        run.clock = folder_clock(config);
        const DosFiles dos = dos_files();
        run.dos_dir = dos.dir;
        run.work = scratch.path();
        run.tail = tail;
        // The diskette holds the user's copies; DOSBox runs the .COM itself.
        const fs::path com = fs::path(for_person || engine->boots_diskette() ? "" : "test") / *com_name(o.program);
        run.program = run.dos_dir / com;
        const fs::path needed = engine->boots_diskette() ? fs::path("pcmaint-boot.img") : com;
        if (!fs::exists(run.dos_dir / needed)) throw EngineError{missing_dos_file(dos, needed)};
        for (int i = 0; i < 2; ++i) {
            if (!config.disks[i]) continue;
            const machine::DriveSpec& d = *config.disks[i];
            EngineDrive drive{i, d.image, d.cylinders, d.heads, d.sectors, !o.write};
            if (!o.write) {
                drive.image = run.work / ("copy-" + std::to_string(i) + ".img");
                fs::copy_file(d.image, drive.image);
            }
            run.drives.push_back(drive);
        }
        run.cmos = run.work / "cmos.bin";
        fs::copy_file(config.cmos_file, run.cmos);
        run.printer_output = config.printer_output;

        if (!for_person) {
            ScriptStart start;
            start.clock = run.clock;
            if (engine->cmos_through_program()) {
                const std::array<uint8_t, 64> cmos = read_cmos_file(config.cmos_file);
                for (uint8_t reg = 0x0E; reg < 0x40; ++reg) start.cmos.emplace_back(reg, cmos[reg]);
            }
            run.script = script_records(start, items);
        }
        engine->check_drives(run.drives);
        if (o.write) mark_written_by_emulator(config, engine->name());
        if (for_person) {
            const int status = RunSignals::caught() ? -1 : engine->run_for_person(run);
            if (const int sig = RunSignals::caught()) {
                std::cerr << "pcmachine: the run was ended by signal " << sig << "\n";
                return 128 + sig;
            }
            return status;
        }
        const EngineResult result = engine->run_scripted(run);
        const ScreenRun screens = read_screen_records(result.screens);
        if (o.screen) {
            for (const host::Snapshot& s : screens.snaps) screen_out << s.to_json() << "\n";
            screen_out.flush();
            if (!screen_out) {
                std::cerr << "pcmachine: " << *o.screen << ": the screens could not be written whole\n";
                return exit_cannot_create;
            }
        }
        if (!screens.ended) {
            std::cerr << "pcmachine: " << engine->name() << " ended before the program did\n" << result.log;
            return exit_software;
        }
        if (stdin_mode) std::cout << host::screen_text(screens.snaps.back()) << std::flush;
        say(screens.message);
        // The build measured the stack from the call graph; a run that
        // used more shows the measure wrong, and the program unsafe.
        if (screens.stack_need != 0 && screens.stack_used > screens.stack_need) {
            std::cerr << "pcmachine: the program used " << screens.stack_used << " bytes of stack, more than the "
                      << screens.stack_need << " its build measured\n";
            return exit_software;
        }
        return screens.exit_status;
    } catch (const EngineError& e) {
        std::cerr << "pcmachine: " << e.message << "\n";
        return e.emulator_failed ? exit_software : exit_unavailable;
    }
}

}  // namespace pcmachine
