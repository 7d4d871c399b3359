#include "host/run.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <tuple>

#include "folder/escaped.h"
#include "host/exit_status.h"
#include "folder/folder.h"
#include "folder/own_files.h"
#include "folder/refusal.h"
#include "host/keys.h"
#include "host/keys_file.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/snapshot.h"
#include "host/terminal.h"
#include "host/trace_signals.h"
#include "machine/disk_controller.h"
#include "machine/machine.h"

#ifndef PCMAINT_VERSION
#define PCMAINT_VERSION "0.0.0"
#endif

namespace host {

using folder::FolderLock;
using folder::machine_toml_name;

namespace {

constexpr int exit_no_input = 66;     // the --keys-file cannot be read
constexpr int exit_cant_create = 73;  // a --screen or --trace file cannot be written
constexpr int exit_software = 70;     // the machine failed while running

// Standard input as keys, a byte taken only when the program asks.
class StdinSource : public KeySource {
public:
    bool next(KeyItem& item) override {
        auto key = bytes_.next();
        if (!key) return false;
        item = KeyItem{};
        item.key = *key;
        return true;
    }

private:
    static int read_byte() {
        unsigned char b;
        for (;;) {
            ssize_t n = ::read(0, &b, 1);
            if (n == 1) return b;
            if (n < 0 && errno == EINTR) continue;
            return -1;
        }
    }
    ByteKeys bytes_{read_byte};
};

// Writes each line of `messages` to standard error after "name: ".
void say(std::string_view name, std::string_view messages) {
    while (!messages.empty()) {
        size_t nl = messages.find('\n');
        std::string_view line = messages.substr(0, nl);
        std::cerr << name << ": " << line << "\n";
        if (nl == std::string_view::npos) break;
        messages.remove_prefix(nl + 1);
    }
    std::cerr.flush();
}

// A refusal: one line, whatever it quotes from outside.
void refuse(std::string_view name, std::string_view line) { say(name, folder::escaped(line)); }

// The default folder gets the default machine on first use: only where no
// machine.toml is and the folder is missing, empty or holds what a first
// use killed on the way left, so no one's files are ever mixed in. It is
// made under the folder's lock, so a second program started meanwhile is
// refused as on any folder in use, and the lock is handed on to the run. A
// folder named by --machine is never made: a mistyped name would otherwise
// give a fresh machine, and the program would work on it unnoticed;
// `pcmachine create` makes one on purpose. True when it made one.
bool make_default_if_missing(const MachineDir& where, std::optional<FolderLock>& lock) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!where.is_default || fs::exists(fs::symlink_status(where.dir / machine_toml_name, ec))) return false;
    if (fs::exists(where.dir, ec) && !folder::holds_only_first_use_leftovers(where.dir)) return false;  // load will say why
    fs::create_directories(where.dir, ec);
    if (ec)
        throw machine::LoadError{machine::LoadError::cannot_access, where.dir, "cannot be made (" + ec.message() + ")"};
    lock.emplace(where.dir);
    if (fs::exists(fs::symlink_status(where.dir / machine_toml_name, ec)) ||
        !folder::holds_only_first_use_leftovers(where.dir))
        return false;
    folder::create_default_folder(where.dir);
    lock->keep();
    return true;
}

// In the terminal the screen is the PC's from the first key on: the note
// of a first use waits there until it has been read.
void wait_for_enter(std::string_view name) {
    std::cerr << name << ": press Enter to start " << name << " (Ctrl-C stops here)" << std::flush;
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
    // Without HOME, the account's own home: never the working folder.
    if (std::string_view(name) == "HOME")
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

int run(const ProgramInfo& program, const std::vector<std::string_view>& args) {
    const std::string_view name = program.name;
    HostOptions options;
    std::vector<KeyItem> keys;
    try {
        options = parse_options(args, program.takes_tail);
        if (options.help) {
            std::cout << usage_text(name, program.takes_tail, program.purpose);
            return 0;
        }
        if (options.version) {
            std::cout << name << " (pcmaint) " << PCMAINT_VERSION << "\n";
            return 0;
        }
        if (options.keys_file) {
            std::string refusal;
            auto text = read_keys_file(*options.keys_file, refusal);
            if (!text) {
                refuse(name, refusal);
                return exit_no_input;
            }
            options.keys = std::move(*text);
        }
        if (options.keys) keys = parse_keys(*options.keys);
    } catch (const UsageError& e) {
        // The help lists the key names.
        refuse(name, e.names_a_key ? e.message + " (" + std::string(name) + " --help lists the key names)" : e.message);
        return exit_usage;
    }
    const bool stdin_mode = !options.keys && !terminal_available();
    const bool in_terminal = !options.keys && !stdin_mode;
    if (in_terminal)
        if (auto fault = terminal_fault()) {
            refuse(name, "the terminal cannot show the PC's screen: " + *fault +
                             "; set TERM to the terminal's type (TERM=xterm-256color, say) or run headless with "
                             "--keys");
            return exit_no_terminal;
        }
    for (const std::string& word : options.tail_host_options)
        refuse(name, "warning: " + word +
                         " stands in the command tail and goes to the program as a word of it, not as a host "
                         "option (host options come first)");

    // The output files before anything is made: a run refused for one of
    // them makes no default machine and leaves the folder as it was.
    const MachineDir where = machine_dir(options, env_or_empty);
    const std::vector<std::filesystem::path> own =
        options.trace || options.screen ? folder::own_files_of(where.dir) : std::vector<std::filesystem::path>{};
    for (auto [file, what] : {std::pair{&options.trace, "the trace"}, std::pair{&options.screen, "the screens"}})
        if (*file)
            if (std::string line = folder::own_file_refusal(own, where.dir, **file, what); !line.empty()) {
                refuse(name, line);
                return exit_cant_create;
            }
    OutputFile trace_out, screen_out;
    for (auto [file, out, what] : {std::tuple{&options.trace, &trace_out, "trace"},
                                   std::tuple{&options.screen, &screen_out, "screens"}})
        if (*file && !out->open(**file)) {
            refuse(name, **file + ": cannot write the " + what + " (" + std::strerror(errno) + ")");
            // The trace file may be open already: a file the run made goes.
            trace_out.discard();
            return exit_cant_create;
        }

    bool started = false;
    // Refused before it started: the run takes away the output files it made.
    auto discard_unstarted = [&] {
        if (started) return;
        trace_out.discard();
        screen_out.discard();
    };
    try {
        std::optional<FolderLock> lock;
        const bool made = make_default_if_missing(where, lock);
        // machine.toml is only read; the lock comes before any state file.
        machine::MachineConfig config = folder::load_folder(where.dir);
        config.fixed_clock = options.clock;
        if (!lock) lock.emplace(where.dir);
        machine::Machine m(config);
        lock->keep(config);
        std::string notes = made ? "made the default machine in " + where.dir.string() + "\n" : "";
        for (int i = 0; i < 2; ++i) {
            const machine::DiskDrive* d = m.disks().drive(uint8_t(0x80 + i));
            if (d && d->image_change_at_open() == machine::ImageChange::changed)
                notes += folder::outside_write_note(config, *config.disks[i]) + "\n";
        }
        if (!notes.empty()) {
            notes.pop_back();
            say(name, notes);
            // Only where the note is seen: with standard error sent
            // elsewhere nobody is told to press Enter.
            if (in_terminal && ::isatty(2)) wait_for_enter(name);
        }

        started = true;
        trace_out.start();
        screen_out.start();
        std::optional<TraceSignals> trace_signals;
        if (options.trace) {
            std::cout.flush();  // a trace on standard output comes after what waits there
            m.trace().set_output_fd(trace_out.fd());
            m.trace().set_devices(options.trace_devices);
            trace_signals.emplace();
        }

        RunResult result;
        if (options.keys) {
            KeyList source(std::move(keys));
            result = run_headless(m, program.main, source, options.tail);
        } else if (stdin_mode) {
            StdinSource source;
            result = run_headless(m, program.main, source, options.tail);
        } else {
            result = run_in_terminal(m, program.main, options.tail, name);
        }
        m.trace().set_output(nullptr);
        trace_signals.reset();

        if (options.screen) {
            for (const Snapshot& s : result.snaps) screen_out.stream() << s.to_json() << "\n";
            screen_out.stream().flush();
        }
        // Headless, the final screen goes to standard output unless the
        // snapshots or the trace take it.
        const bool stdout_taken = options.screen || trace_out.is_standard_output();
        if (!in_terminal && !stdout_taken) std::cout << screen_text(result.final_screen) << std::flush;
        say(name, result.messages);
        std::cerr << result.last_word << std::flush;
        // A file that lost lines (a full disk, say) is no record of the run.
        const bool trace_lost = options.trace && m.trace().failed();
        const bool screen_lost = options.screen && !screen_out.stream();
        if (trace_lost) refuse(name, *options.trace + ": the trace could not be written whole");
        if (screen_lost) refuse(name, *options.screen + ": the screens could not be written whole");
        if (trace_lost || screen_lost) return exit_cant_create;
        return result.exit_status;
    } catch (const machine::LoadError& e) {
        discard_unstarted();
        refuse(name, folder::refusal_line(e, where.dir));
        return exit_folder;
    } catch (const std::exception& e) {
        discard_unstarted();
        refuse(name, std::string("the machine failed: ") + e.what());
        return exit_software;
    }
}

}  // namespace

int run_program(const ProgramInfo& program, int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return run(program, args);
}

}  // namespace host
