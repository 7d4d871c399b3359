#include "host/run.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "host/exit_status.h"
#include "host/folder.h"
#include "host/keys.h"
#include "host/options.h"
#include "host/snapshot.h"
#include "host/terminal.h"
#include "machine/machine.h"

#ifndef PCMAINT_VERSION
#define PCMAINT_VERSION "0.0.0"
#endif

namespace host {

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

std::optional<std::string> read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// Whether a folder holds nothing but, at most, a lock file.
bool holds_nothing(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename() != lock_file_name) return false;
    return !ec;
}

// The default folder gets the default machine on first use: only where no
// machine.toml is and the folder is missing or empty, so no one's files are
// ever mixed in. It is made under the folder's lock, so a second program
// started meanwhile is refused as on any folder in use, and the lock is
// handed on to the run. A folder named by --machine is never made: a
// mistyped name would otherwise give a fresh machine, and the program would
// work on it unnoticed; `pcmachine create` makes one on purpose.
void make_default_if_missing(std::string_view name, const MachineDir& where, std::optional<FolderLock>& lock) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!where.is_default || fs::exists(where.dir / machine_toml_name, ec)) return;
    if (fs::exists(where.dir, ec) && !holds_nothing(where.dir)) return;  // load will say why
    fs::create_directories(where.dir, ec);
    if (ec) throw machine::LoadError{where.dir.string(), "cannot be made (" + ec.message() + ")"};
    lock.emplace(where.dir);
    if (fs::exists(where.dir / machine_toml_name, ec) || !holds_nothing(where.dir)) return;
    create_default_folder(where.dir);
    lock->keep();
    say(name, "made the default machine in " + where.dir.string());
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
            std::cout << usage_text(name, program.takes_tail);
            return 0;
        }
        if (options.version) {
            std::cout << name << " (pcmaint) " << PCMAINT_VERSION << "\n";
            return 0;
        }
        if (options.keys_file) {
            auto text = read_whole_file(*options.keys_file);
            if (!text) {
                say(name, *options.keys_file + ": cannot read the keys: " + std::strerror(errno));
                return exit_no_input;
            }
            options.keys = std::move(*text);
        }
        if (options.keys) keys = parse_keys(*options.keys);
    } catch (const UsageError& e) {
        say(name, e.message);
        return exit_usage;
    }

    const MachineDir where = machine_dir(options, env_or_empty);
    try {
        std::optional<FolderLock> lock;
        make_default_if_missing(name, where, lock);
        // machine.toml is only read; the lock comes before any state file.
        machine::MachineConfig config = load_folder(where.dir);
        config.fixed_clock = options.clock;
        if (!lock) lock.emplace(where.dir);

        // The output files before the machine starts: a run refused for
        // one of them leaves the folder as it was.
        std::ofstream trace_out, screen_out;
        if (options.trace) {
            trace_out.open(*options.trace, std::ios::trunc);
            if (!trace_out) {
                say(name, *options.trace + ": cannot write the trace: " + std::strerror(errno));
                return exit_cant_create;
            }
        }
        if (options.screen) {
            screen_out.open(*options.screen, std::ios::trunc);
            if (!screen_out) {
                say(name, *options.screen + ": cannot write the screens: " + std::strerror(errno));
                return exit_cant_create;
            }
        }

        machine::Machine m(config);
        lock->keep();
        if (options.trace) {
            m.trace().set_output(&trace_out);
            m.trace().set_devices(options.trace_devices);
        }

        RunResult result;
        const bool stdin_mode = !options.keys && !terminal_available();
        if (options.keys) {
            KeyList source(std::move(keys));
            result = run_headless(m, program.main, source, options.tail);
        } else if (stdin_mode) {
            StdinSource source;
            result = run_headless(m, program.main, source, options.tail);
        } else {
            result = run_in_terminal(m, program.main, options.tail);
            if (result.snaps.empty() || result.snaps.back().when != "end")
                result.snaps.push_back(take_snapshot(m, "end"));
            result.final_screen = result.snaps.back();
        }
        m.trace().set_output(nullptr);

        if (options.screen) {
            for (const Snapshot& s : result.snaps) screen_out << s.to_json() << "\n";
            screen_out.flush();
        }
        if (stdin_mode) std::cout << screen_text(result.final_screen) << std::flush;
        say(name, result.messages);
        // A file that lost lines (a full disk, say) is no record of the run.
        trace_out.flush();
        const bool trace_lost = options.trace && !trace_out;
        const bool screen_lost = options.screen && !screen_out;
        if (trace_lost) say(name, *options.trace + ": the trace could not be written whole");
        if (screen_lost) say(name, *options.screen + ": the screens could not be written whole");
        if (trace_lost || screen_lost) return exit_cant_create;
        return result.exit_status;
    } catch (const machine::LoadError& e) {
        // The machine names its state files by their own names: shown
        // with the folder, so the line says where to look.
        const bool bare = e.file != where.dir.string() && !std::filesystem::path(e.file).has_parent_path();
        const std::string file = bare ? (where.dir / e.file).string() : e.file;
        std::string line = file + ": " + e.fault;
        // A folder named on purpose that holds no machine yet: say how one is made.
        const bool no_machine = e.file == where.dir.string() || e.file == (where.dir / machine_toml_name).string();
        if (!where.is_default && no_machine && e.fault == "missing")
            line += " (pcmachine create " + where.dir.string() + " makes a machine there)";
        say(name, line);
        return exit_folder;
    } catch (const std::exception& e) {
        say(name, std::string("the machine failed: ") + e.what());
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
