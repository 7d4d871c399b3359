/*
 * Puts the probe's catalogue to one emulator and gathers its answers, by running this same
 * program's "run" command as a child process. run_on_engine prepares a work folder with a copy of
 * the machine and then hands run_catalogue a function that does one run per call. Each run leaves
 * a log and a file of screen snapshots, which text_of and screens_of turn into a PartRun. Trouble
 * in a run is returned in its failure text, not thrown on. The date is named last, once the
 * answers are there.
 */
#include "tools/pcmachine/conformance/engine_runs.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "tools/pcmachine/conformance/json.h"
#include "tools/pcmachine/conformance/runs.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/emulator_args.h"
#include "tools/pcmachine/emulators/engine.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine::conformance {

namespace fs = std::filesystem;

namespace {

// A run of one part may take the emulator's start and the whole
// catalogue, on a loaded machine.
constexpr std::chrono::seconds part_limit{300};

// A file that cannot be opened gives an empty string, so a run that wrote no snapshots ends up
// with no screens rather than an exception.
std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The snapshot lines of `run --screen`: each one's 25 rows.
std::vector<Screen> screens_of(const fs::path& file) {
    std::vector<Screen> out;
    std::istringstream lines(text_of(file));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // Each line is a JSON document of its own, so they are parsed one at a time.
        const JsonValue v = parse_json(line);
        const JsonValue* rows = v.member("rows");
        // Exactly 25, because the loop below indexes the rows without looking at their number
        // again.
        if (!rows || rows->kind != JsonValue::Kind::array || rows->items.size() != 25)
            throw JsonError{"a snapshot line without its 25 rows"};
        Screen screen;
        for (size_t r = 0; r < 25; ++r) screen[r] = rows->items[r].text;
        out.push_back(screen);
    }
    return out;
}

}  // namespace

EngineOutcome run_on_engine(const std::string& engine, const fs::path& folder_dir, const EngineSetup& setup,
                            const fs::path& scratch, const std::function<void(const std::string&)>& progress) {
    EngineOutcome outcome;
    const fs::path work = scratch / engine;
    const fs::path dos = work / "dos";
    // Makes the work folder on the way, which the links, the machine's copy and the logs need.
    fs::create_directories(dos / "test");
    // The child gets this folder as PCMAINT_DOS_DIR, so its coprotest run finds the probe's disk
    // and program under the names used here.
    fs::create_symlink(setup.dos_dir / "pcmaint-probe.img", dos / "pcmaint-boot.img");
    fs::create_symlink(setup.dos_dir / "test" / "PROBE.COM", dos / "test" / "COPROTST.COM");
    const fs::path copy = work / "machine";
    // Every part runs on this copy; the caller's folder is never named to the child.
    copy_folder(folder_dir, copy);

    int count = 0;
    outcome.answers = run_catalogue(
        [&](const std::string& tail, const std::string& keys) {
            PartRun run;
            progress(tail.empty() ? "the catalogue" : tail);
            // Numbers the files of each run: the first writes screens-0.jsonl and run-0.log, the
            // next screens-1.jsonl, so no run reads another's screens.
            const std::string n = std::to_string(count++);
            const fs::path screen = work / ("screens-" + n + ".jsonl");
            const fs::path log = work / ("run-" + n + ".log");
            std::vector<std::string> argv{setup.pcmachine.string(), "run", copy.string(), "--engine", engine, "coprotest",
                                          "--keys", keys, "--screen", screen.string(), "--clock", setup.clock, "--"};
            // Left out when empty, since an empty string would still be passed on as an argument.
            if (!tail.empty()) argv.push_back(tail);
            ChildCommand command = child_command("pcmachine run", argv, log);
            command.env = {"PCMAINT_DOS_DIR=" + dos.string()};
            try {
                Child child(command);
                // A child still going after 300 seconds is stopped, and its files are not read, as
                // they may end in the middle of a line.
                if (!child.wait(part_limit)) {
                    child.stop();
                    run.failure = "pcmachine run was still going after its limit and was ended";
                    return run;
                }
                run.exit_status = child.status();
            } catch (const EngineError& e) {
                run.failure = e.message;
                return run;
            }
            // Read before the status is judged, because the failure texts quote it.
            const std::string said = text_of(log);
            // Its own statuses for a run that did not happen or went wrong.
            if (run.exit_status == exit_usage || run.exit_status == exit_unavailable || run.exit_status == exit_software ||
                run.exit_status == exit_folder) {
                run.failure = "pcmachine run ended " + std::to_string(run.exit_status) + ": " + said;
                return run;
            }
            try {
                run.screens = screens_of(screen);
            } catch (const JsonError& e) {
                run.failure = screen.string() + ": " + e.message;
                return run;
            }
            // No return here: a run without screens still has its log searched for a restart.
            if (run.screens.empty()) run.failure = "pcmachine run gave no screen: " + said;
            run.restarted = said.find("the machine restarted") != std::string::npos;
            return run;
        },
        outcome.failure);
    // The host's date as its local clock shows it, as an emulator's clock
    // would start from it.
    const std::time_t now = std::time(nullptr);
    // localtime_r fills a struct of this call's own, which matters as the engines run on threads
    // at the same time.
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: 4 May 2024 is held as 124, 4 and 4 and passed on
    // as 2024, 5 and 4.
    name_today(outcome.answers, local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
    return outcome;
}

}  // namespace pcmachine::conformance
