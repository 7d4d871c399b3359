// pcmachine run: a real program of the DOS build on an engine, with the
// folder's drives, clock and CMOS; keys, snapshots and exit statuses as the
// programs have them. The engine works on copies of the folder's images
// unless --write is given.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bootdisk/link_protocol.h"
#include "folder/escaped.h"
#include "folder/folder.h"
#include "host/exit_status.h"
#include "host/keys.h"
#include "host/keys_file.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/snapshot.h"
#include "machine/disk_files.h"
#include "tools/pcmachine/dos_files.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/emulator_args.h"
#include "tools/pcmachine/emulators/engine.h"
#include "tools/pcmachine/emulators/run_files.h"
#include "tools/pcmachine/image_copy.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;

// What parse_run makes of the command line. An empty engine or program means that none was given;
// keys and keys_file are not both set once parse_run has returned.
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
    for (const bootlink::MenuEntry& e : bootlink::menu)
        if (e.file && program == e.name) return e.file;
    return std::nullopt;
}

RunOptions parse_run(const Args& args) {
    if (args.empty()) throw Usage{"run needs a folder", UsageHint::commands};
    RunOptions o;
    o.dir = std::string(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw Usage{"option " + std::string(a) + " needs a value", UsageHint::commands};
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
            throw Usage{"unknown option '" + std::string(a) + "'", UsageHint::commands};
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
    // Read as unsigned bytes, so what passes is 20h to 7Eh without the four marks; a letter
    // outside ASCII is refused because its UTF-8 bytes are 80h or more.
    for (unsigned char ch : tail)
        if (ch < 0x20 || ch >= 0x7F || ch == '<' || ch == '>' || ch == '|' || ch == '"')
            throw Usage{"the command tail holds a character that DOS's command line would not pass on"};
    // Counted after joining, blanks included: two words of 63 characters make 127 and are refused.
    if (tail.size() > 126) throw Usage{"the command tail is longer than DOS's 126 characters"};
    return tail;
}

// A --keys-file that cannot be taken: its one line, exit status 66.
struct KeysFileRefused {
    std::string line;
};

std::vector<host::KeyItem> keys_of(const RunOptions& o, const Engine& engine) {
    std::vector<host::KeyItem> items;
    if (o.keys) {
        items = host::parse_keys(*o.keys);
    } else if (o.keys_file) {
        std::string refusal;
        const auto text = host::read_keys_file(*o.keys_file, refusal);
        if (!text) throw KeysFileRefused{refusal};
        items = host::parse_keys(*text);
    } else {
        // Standard input as keys, as the programs take it; read whole, as
        // the engine takes its script before the program starts.
        size_t taken = 0;
        host::ByteKeys bytes([&taken] {
            unsigned char b;
            for (;;) {
                if (taken > host::keys_file_limit) return -1;
                const ssize_t n = ::read(0, &b, 1);
                taken += size_t(n == 1);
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
        // Read whole before the start, so bounded as a key file is.
        if (taken > host::keys_file_limit) throw KeysFileRefused{host::keys_too_long("standard input")};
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

// The configuration as the program left it in the engine's CMOS, into
// cmos.bin as `cmos import` takes it; one line when a register changed or
// the image is refused (the folder's CMOS then stays as it was); nothing
// when the program changed none of them.
void take_cmos_back(const machine::MachineConfig& config, const std::string& engine, const std::array<uint8_t, 64>& cmos) {
    constexpr size_t first = 0x10, count = 0x22;
    const std::array<uint8_t, 64> folder = read_cmos_file(config.cmos_file);
    if (std::equal(cmos.begin() + first, cmos.begin() + first + count, folder.begin() + first)) return;
    try {
        const std::string changed =
            take_configuration(config.cmos_file, std::string_view(reinterpret_cast<const char*>(cmos.data()), cmos.size()));
        if (changed != "none changed") std::cerr << "pcmachine: cmos.bin 10h-31h as " << engine << " left them: " << changed << "\n";
    } catch (const Refused& e) {
        std::cerr << "pcmachine: " << engine << "'s CMOS was not taken into cmos.bin: " << e.message << "\n";
    }
}

// Gives each line its own prefix. Empty lines are dropped, so an empty message prints nothing.
void say(std::string_view messages) {
    std::istringstream lines{std::string(messages)};
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) std::cerr << "pcmachine: " << line << "\n";
}

// The folder's images for the engine: copies in the scratch folder (holes
// kept, or clones where the file system can), or with --write the images
// themselves.
std::vector<EngineDrive> engine_drives(const machine::MachineConfig& config, const fs::path& work, bool write) {
    std::vector<EngineDrive> drives;
    for (int i = 0; i < 2; ++i) {
        if (!config.disks[i]) continue;
        const machine::DriveSpec& d = *config.disks[i];
        EngineDrive drive{i, d.image, d.cylinders, d.heads, d.sectors, !write};
        if (!write) {
            drive.image = work / ("copy-" + std::to_string(i) + ".img");
            copy_image(d.image, drive.image);
        }
        drives.push_back(drive);
    }
    return drives;
}

}  // namespace

int run_command(const Args& args) {
    const RunOptions o = parse_run(args);
    const std::unique_ptr<Engine> engine = make_engine(o.engine);
    if (!engine) throw Usage{"unknown engine '" + o.engine + "' (" + engine_names() + ")"};
    const std::string tail = dos_tail(o.tail);
    if (tail.size() > engine->longest_tail())
        throw Usage{"the " + engine->name() + " engine takes a command tail of at most " +
                    std::to_string(engine->longest_tail()) + " characters"};

    const bool for_person = !o.keys && !o.keys_file && ::isatty(0);
    std::vector<host::KeyItem> items;
    if (!for_person) {
        try {
            items = keys_of(o, *engine);
        } catch (const host::UsageError& e) {
            throw Usage{e.message, e.names_a_key ? UsageHint::keys : UsageHint::none};
        } catch (const KeysFileRefused& e) {
            std::cerr << "pcmachine: " << folder::escaped(e.line) << "\n";
            return exit_no_input;
        }
    }

    // Ended in order by SIGTERM, SIGINT and SIGHUP from here on: the
    // emulator first, then the scratch folder, the folder's lock last.
    const StopSignals stop_signals;
    machine::MachineConfig config = folder::load_folder(o.dir);
    if (o.screen) refuse_own_file(config, *o.screen, "the screens");
    config.fixed_clock = o.clock;
    folder::FolderLock lock(o.dir);
    lock.keep(config);

    host::OutputFile screen_out;
    if (o.screen && !screen_out.open(*o.screen)) {
        std::cerr << "pcmachine: " << folder::escaped(*o.screen) << ": cannot write the screens: " << std::strerror(errno)
                  << "\n";
        return exit_cannot_create;
    }

    try {
        ScratchDir scratch;
        EngineStart run;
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
        run.cmos = read_cmos_file(config.cmos_file);
        run.printer_output = config.printer_output;
        // The emulator holds the folder's lock and the scratch folder's too:
        // neither is free while it runs, even after a SIGKILL of pcmachine.
        run.keep_open = {lock.fd(), scratch.lock_fd()};
        run.drives = making_run_files(run.work, [&] { return engine_drives(config, run.work, o.write); });
        engine->check_drives(run.drives);
        // With --write the engine writes the folder's own images, in ways
        // the track stores do not follow: each store says so once the
        // emulator has started.
        run.started = [&] {
            if (o.screen) screen_out.start();
            if (o.write) mark_written_by_emulator(config, engine->name());
        };
        // QEMU keeps its CMOS in no file: the program's changes come back
        // over the link, into cmos.bin under the rules of `cmos import`.
        std::optional<std::array<uint8_t, 64>> cmos_after;
        if (o.write) run.cmos_back = [&](const std::array<uint8_t, 64>& regs) { cmos_after = regs; };
        if (for_person) return engine->run_for_person(run);
        const host::RunResult result = engine->run_scripted(run, items);
        if (o.screen) {
            for (const host::Snapshot& s : result.snaps) screen_out.stream() << s.to_json() << "\n";
            screen_out.stream().flush();
            if (!screen_out.stream()) {
                std::cerr << "pcmachine: " << folder::escaped(*o.screen) << ": the screens could not be written whole\n";
                return exit_cannot_create;
            }
        }
        // Headless, the final screen goes to standard output unless the
        // snapshots take it, as for the programs.
        if (!o.screen) std::cout << host::screen_text(result.final_screen) << std::flush;
        say(result.messages);
        if (cmos_after) take_cmos_back(config, engine->name(), *cmos_after);
        return result.exit_status;
    } catch (const EngineError& e) {
        if (o.screen) screen_out.discard();
        std::cerr << "pcmachine: " << folder::escaped(e.message) << "\n";
        return exit_unavailable;
    } catch (const EngineFailure& e) {
        std::cerr << "pcmachine: " << e.message << "\n" << e.log;
        return exit_software;
    } catch (const Stopped& s) {
        std::cerr << "pcmachine: " << strsignal(s.signal) << ": the run was ended\n";
        return 128 + s.signal;
    } catch (...) {
        if (o.screen) screen_out.discard();
        throw;
    }
}

}  // namespace pcmachine
