// pcmachine tracks DIR [--drive c|d] [--format text|json|svg] [--output FILE]
#include <iostream>

#include "folder/folder.h"
#include "tools/pcmachine/pcmachine.h"
#include "tools/pcmachine/tracks.h"

namespace pcmachine {

namespace {

// Runs the tracks command: the arguments become a TracksArgs, the folder is loaded, one drive is
// surveyed, and the Survey is rendered into a single string in the chosen format. That string is
// complete before it goes to standard output or to the output file, so a folder that fails to load
// leaves no partial report. Faults in the arguments leave as Usage, load failures as
// FolderRefused.
enum class Format { text, json, svg };

struct TracksArgs {
    std::filesystem::path dir;
    // Index into the machine's disks: 0 is drive C, 1 is drive D.
    int drive = 0;
    Format format = Format::text;
    std::optional<std::filesystem::path> output;
};

// The folder and the options may come in any order. A repeated option keeps its last value, while
// a second folder is refused.
TracksArgs parse_tracks_args(const Args& args) {
    TracksArgs t;
    bool have_dir = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Moves i on to the value, so the main loop does not read it again as an argument.
        // Whatever follows is taken as it stands, even a word with leading dashes.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size()) throw Usage{"tracks: " + std::string(a) + " needs a value", UsageHint::commands};
            return args[++i];
        };
        if (a == "--drive") {
            std::string_view v = value();
            if (v == "c" || v == "C")
                t.drive = 0;
            else if (v == "d" || v == "D")
                t.drive = 1;
            else
                throw Usage{"tracks: --drive " + std::string(v) + ": the drive is c or d"};
        } else if (a == "--format") {
            std::string_view v = value();
            if (v == "text")
                t.format = Format::text;
            else if (v == "json")
                t.format = Format::json;
            else if (v == "svg")
                t.format = Format::svg;
            else
                throw Usage{"tracks: --format " + std::string(v) + ": the format is text, json or svg"};
        } else if (a == "--output") {
            std::string_view v = value();
            if (v.empty()) throw Usage{"tracks: --output needs a file name"};
            t.output = std::string(v);
        } else if (a.starts_with("--")) {
            throw Usage{"tracks: unknown option " + std::string(a), UsageHint::commands};
        } else if (have_dir) {
            throw Usage{"tracks takes one folder"};
        } else {
            t.dir = std::string(a);
            have_dir = true;
        }
    }
    if (!have_dir) throw Usage{"tracks: the folder is missing", UsageHint::commands};
    return t;
}

}  // namespace

int tracks_command(const Args& args) {
    const TracksArgs t = parse_tracks_args(args);
    tracks::Survey s;
    try {
        const machine::MachineConfig c = folder::load_folder(t.dir);
        // survey_drive dereferences this disk without a test of its own, so the check has to come
        // first.
        if (!c.disks[t.drive])
            throw Usage{std::string("tracks: the machine in ") + t.dir.string() + " has no drive " +
                        (t.drive == 0 ? "C" : "D")};
        // Needs the loaded machine to compare with, and comes before the survey and write_output.
        if (t.output) refuse_own_file(c, *t.output, "the output");
        s = tracks::survey_drive(c, t.drive);
    } catch (const machine::LoadError& e) {
        // The folder need not be the word after the command here.
        throw FolderRefused{e, t.dir};
    }
    const std::string text = t.format == Format::text   ? tracks::text_report(s)
                             : t.format == Format::json ? tracks::json_report(s)
                                                        : tracks::svg_picture(s);
    if (!t.output) {
        std::cout << text;
        return exit_ok;
    }
    write_output(*t.output, text);
    return exit_ok;
}

}  // namespace pcmachine
