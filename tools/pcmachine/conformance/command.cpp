// pcmachine conformance: the probe program on the virtual AT and on each
// engine asked for, with the same folder, and what each answers
// differently from the AT, as text, Markdown or JSON.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "folder/folder.h"
#include "tools/pcmachine/conformance/report.h"
#include "tools/pcmachine/conformance/runs.h"
#include "tools/pcmachine/emulators/emulator_args.h"
#include "tools/pcmachine/emulators/engine.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;
using namespace conformance;

constexpr int exit_changed = 1;    // --expect: an answer changed
constexpr int exit_no_input = 66;  // the --expect file cannot be read

struct Options {
    std::optional<fs::path> dir;
    std::vector<std::string> engines;
    std::string format = "text";
    std::optional<fs::path> output, expect;
};

const std::vector<std::string> all_engines{"qemu", "bochs", "dosbox"};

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

// A scratch folder that goes again at the end of the command.
class Scratch {
public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pcmachine-conformance-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string rendered(const Report& report, const std::string& format) {
    if (format == "markdown") return render_markdown(report);
    if (format == "json") return render_json(report);
    return render_text(report);
}

std::optional<Report> expected_report(const fs::path& file, int& status) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "pcmachine: " << file.string() << ": cannot read the report to expect\n";
        status = exit_no_input;
        return std::nullopt;
    }
    std::string error;
    std::optional<Report> report = parse_report(text.str(), error);
    if (!report) {
        std::cerr << "pcmachine: " << file.string() << ": not a conformance report in JSON (" << error << ")\n";
        status = exit_refused;
    }
    return report;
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
    Scratch scratch;
    fs::path dir;
    std::optional<folder::FolderLock> lock;
    if (o.dir) {
        dir = *o.dir;
        machine::MachineConfig config = folder::load_folder(dir);
        lock.emplace(dir);
        lock->keep();
    } else {
        dir = scratch.path() / "machine";
        make_probe_folder(dir);
    }
    const machine::MachineConfig config = folder::load_folder(dir);
    const std::chrono::sys_seconds clock = folder_clock(config);

    if (progress) std::cerr << "pcmachine: the probe on the virtual AT\n";
    const Answers at = run_on_at(dir, clock, scratch.path());
    std::vector<EngineAnswers> engines;
    for (const std::string& e : o.engines) {
        std::cerr << "pcmachine: the probe does not run on engine " << e << " yet\n";
        return 69;
    }
    const Report report = compare(at, engines);
    const std::string text = rendered(report, o.format);
    if (o.output) write_output(*o.output, text);
    else std::cout << text << std::flush;

    if (before) {
        const std::vector<std::string> changed = changed_answers(*before, report);
        for (const std::string& line : changed) std::cerr << "pcmachine: changed: " << line << "\n";
        if (!changed.empty()) return exit_changed;
    }
    return exit_ok;
}

}  // namespace pcmachine
