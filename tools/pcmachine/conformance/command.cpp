// pcmachine conformance: the probe program on the virtual AT and on each
// engine asked for, with the same folder, and what each answers
// differently from the AT, as text, Markdown or JSON.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "folder/escaped.h"
#include "folder/folder.h"
#include "tools/pcmachine/conformance/engine_runs.h"
#include "tools/pcmachine/conformance/report.h"
#include "tools/pcmachine/conformance/runs.h"
#include "tools/pcmachine/dos_files.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/emulator_args.h"
#include "tools/pcmachine/emulators/run_files.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;
using namespace conformance;

constexpr int exit_changed = 1;    // --expect: an answer changed

struct Options {
    std::optional<fs::path> dir;
    std::vector<std::string> engines;
    bool all = false;  // every engine that is installed
    std::string format = "text";
    std::optional<fs::path> output, expect;
};

const std::vector<std::string> all_engines{"qemu", "bochs", "dosbox"};

constexpr std::chrono::sys_seconds default_clock{std::chrono::sys_days{std::chrono::year{1990} / 5 / 4} +
                                                 std::chrono::hours{10}};

Options parse(const Args& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw Usage{"option " + std::string(a) + " needs a value"};
            return std::string(args[++i]);
        };
        if (a == "--engine") {
            const std::string e = value();
            if (e == "all") {
                o.all = true;
                o.engines = all_engines;
            } else if (std::find(all_engines.begin(), all_engines.end(), e) != all_engines.end()) {
                if (std::find(o.engines.begin(), o.engines.end(), e) == o.engines.end()) o.engines.push_back(e);
            } else {
                throw Usage{"unknown engine '" + e + "' (qemu, bochs, dosbox or all)"};
            }
        } else if (a == "--format") {
            o.format = value();
            if (o.format != "text" && o.format != "markdown" && o.format != "json")
                throw Usage{"--format wants text, markdown or json, not '" + o.format + "'"};
        } else if (a == "--output") {
            o.output = value();
        } else if (a == "--expect") {
            o.expect = value();
        } else if (a.substr(0, 2) == "--") {
            throw Usage{"unknown option '" + std::string(a) + "'"};
        } else if (!o.dir) {
            o.dir = std::string(a);
        } else {
            throw Usage{"unexpected word '" + std::string(a) + "'"};
        }
    }
    return o;
}

// The command's scratch folder, which the next one removes should this
// one be killed; a failure to make it ends the command as a folder error.
ScratchDir scratch_folder() try {
    return ScratchDir("conformance");
} catch (const EngineError& e) {
    throw std::runtime_error(e.message);
}

std::string rendered(const Report& report, const std::string& format) {
    if (format == "markdown") return render_markdown(report);
    if (format == "json") return render_json(report);
    return render_text(report);
}

// Far above a report of the whole catalogue on every engine.
constexpr std::uintmax_t largest_report = 16 << 20;

std::optional<Report> expected_report(const fs::path& file, int& status) {
    const std::string name = folder::escaped(file.string());
    std::error_code ec;
    const fs::file_status kind = fs::status(file, ec);
    if (fs::exists(kind) && (!fs::is_regular_file(kind) || fs::file_size(file, ec) > largest_report)) {
        std::cerr << "pcmachine: " << name << ": not a conformance report (not a file, or larger than "
                  << (largest_report >> 20) << " MB)\n";
        status = exit_refused;
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "pcmachine: " << name << ": cannot read the report to expect\n";
        status = exit_no_input;
        return std::nullopt;
    }
    std::string error;
    std::optional<Report> report = parse_report(text.str(), error);
    if (!report) {
        std::cerr << "pcmachine: " << name << ": not a conformance report in JSON (" << error << ")\n";
        status = exit_refused;
    }
    return report;
}

std::string clock_text(std::chrono::sys_seconds t) {
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss hms{t - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return text;
}

// The engines asked for that can run: with `all` those installed (a note
// for the others), else each one named, which must be installed.
std::optional<std::vector<std::string>> engines_to_run(const Options& o) {
    std::vector<std::string> out;
    for (const std::string& e : o.engines) {
        if (!find_on_path(emulator_program(e)).empty()) {
            out.push_back(e);
        } else if (o.all) {
            std::cerr << "pcmachine: " << emulator_program(e) << " is not installed: no " << e << " column\n";
        } else {
            std::cerr << "pcmachine: " << emulator_program(e) << " is not installed\n";
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

int conformance_command(const Args& args) {
    const Options o = parse(args);
    std::optional<Report> before;
    if (o.expect) {
        int status = 0;
        before = expected_report(*o.expect, status);
        if (!before) return status;
    }
    const bool progress = ::isatty(2);
    const ScratchDir scratch = scratch_folder();
    fs::path dir;
    std::optional<folder::FolderLock> lock;
    machine::MachineConfig config;
    if (o.dir) {
        dir = *o.dir;
        config = folder::load_folder(dir);
        if (o.output) refuse_own_file(config, *o.output, "the output");
        // Only read, and copied for each run: the lock file it made goes
        // again at the end; the temporaries of killed runs go now.
        lock.emplace(dir);
        folder::remove_leftovers(config);
    } else {
        dir = scratch.path() / "machine";
        make_probe_folder(dir);
        config = folder::load_folder(dir);
    }
    // The folder made here keeps a clock of its own, so its report is the
    // same on every day.
    const std::chrono::sys_seconds clock = o.dir ? folder_clock(config) : default_clock;

    const std::optional<std::vector<std::string>> names = engines_to_run(o);
    if (!names) return exit_unavailable;
    const DosFiles dos = dos_files();
    EngineSetup setup;
    setup.pcmachine = fs::read_symlink("/proc/self/exe");
    setup.dos_dir = dos.dir;
    setup.clock = clock_text(clock);
    if (!names->empty())
        for (const fs::path& need : {setup.dos_dir / "pcmaint-probe.img", setup.dos_dir / "test" / "PROBE.COM"})
            if (!fs::exists(need)) {
                std::cerr << "pcmachine: " << missing_dos_file(dos, need) << "\n";
                return exit_unavailable;
            }

    std::mutex said;
    auto tell = [&](const std::string& where, const std::string& what) {
        if (!progress) return;
        std::lock_guard<std::mutex> hold(said);
        std::cerr << "pcmachine: " << where << ": " << what << "\n";
    };
    // A stop signal ends the emulators' runs and then this one, with the
    // scratch folder removed.
    const StopSignals stop_signals;
    tell("the virtual AT", "the probe");
    const Answers at = run_on_at(dir, clock, scratch.path());
    // Each engine on a copy of its own, all at once.
    std::vector<EngineOutcome> outcomes(names->size());
    std::vector<std::thread> runs;
    for (size_t i = 0; i < names->size(); ++i)
        runs.emplace_back([&, i] {
            const std::string& e = (*names)[i];
            try {
                outcomes[i] = run_on_engine(e, dir, setup, scratch.path(),
                                            [&](const std::string& part) { tell(e, part); });
            } catch (const Stopped& s) {
                outcomes[i].stopped = s.signal;
            } catch (const std::exception& x) {
                outcomes[i].failure = x.what();
            }
        });
    for (std::thread& t : runs) t.join();
    for (const EngineOutcome& e : outcomes)
        if (e.stopped) {
            std::cerr << "pcmachine: " << strsignal(e.stopped) << ": the conformance run was ended\n";
            return 128 + e.stopped;
        }
    std::vector<EngineAnswers> engines;
    bool failed = false;
    for (size_t i = 0; i < names->size(); ++i) {
        if (!outcomes[i].failure.empty()) {
            std::cerr << "pcmachine: " << (*names)[i] << ": " << outcomes[i].failure << "\n";
            failed = true;
        }
        engines.push_back({(*names)[i], outcomes[i].answers});
    }
    const Report report = compare(at, engines);
    const std::string text = rendered(report, o.format);
    if (o.output) write_output(*o.output, text);
    else std::cout << text << std::flush;

    if (before) {
        const std::vector<std::string> changed = changed_answers(*before, report);
        // The kept answers are the file's: shown escaped.
        for (const std::string& line : changed) std::cerr << "pcmachine: changed: " << folder::escaped(line) << "\n";
        if (!changed.empty()) return exit_changed;
    }
    return failed ? exit_software : exit_ok;
}

}  // namespace pcmachine
