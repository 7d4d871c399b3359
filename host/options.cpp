/*
 * Turns a program's command line into a HostOptions, works out the path of the machine folder, and
 * builds the help text. parse_options walks the words once from the left: its first loop takes
 * host options until a lone "--" or a word that is no option, and what is left becomes the DOS
 * command tail or an error. A word it cannot accept ends in a thrown UsageError, so a caller gets
 * a complete result or none. No file is opened and no folder is looked at here: the options only
 * carry names, and machine_dir only puts a path together.
 */
#include "host/options.h"

#include <cstdio>

#include "machine/trace.h"

namespace host {

namespace {

// Does not return, so the checks below can stand as plain statements with no return after them.
[[noreturn]] void refuse(std::string message) { throw UsageError{std::move(message)}; }

// Serves twice: it tells the option loop to fetch a value, and the tail loop which words look like
// host options. A name added here also needs a branch in parse_options; without one its value
// would be dropped without a word.
bool takes_value(std::string_view name) {
    return name == "--machine" || name == "--keys" || name == "--keys-file" || name == "--screen" ||
           name == "--trace" || name == "--trace-devices" || name == "--clock";
}

// Tests whether the field is set, not whether it is empty, so "--keys=" followed by "--keys=a" is
// refused as given twice.
void set_once(std::optional<std::string>& field, std::string_view name, std::string_view value) {
    if (field) refuse("option " + std::string(name) + " given twice");
    field = std::string(value);
}

// Reads exactly `count` decimal digits starting at `from`. The caller must know that `s` reaches
// that far, as no length is tested here. "2024" builds up as 2, 20, 202, 2024; on false, `value`
// holds only what came before the bad character.
bool digits(std::string_view s, size_t from, size_t count, int& value) {
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

// The length and the separators are tested first, so the fixed positions read afterwards exist.
// Each number needs its leading zeros: "2024-1-05 08:00:00" is one character short and gives
// nullopt.
std::optional<std::chrono::sys_seconds> parse_clock(std::string_view s) {
    using namespace std::chrono;
    // YYYY-MM-DD HH:MM:SS
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, se;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, se))
        return std::nullopt;
    const year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // date.ok() turns away days the calendar lacks, such as 30 February, and has to come before
    // sys_days, which needs a valid date. A leap second (60) is refused too.
    if (!date.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    // Counts seconds from the start of 1970 with no time zone applied: "1970-01-02 00:00:01" gives
    // 86401.
    return sys_days{date} + hours{h} + minutes{mi} + seconds{se};
}

HostOptions parse_options(const std::vector<std::string_view>& args, bool takes_tail) {
    HostOptions o;
    // Lives outside the loop because the tail starts where the options stop.
    size_t i = 0;
    // trace_devices has a non-zero default, so its value cannot show whether the option was given;
    // a flag has to.
    bool trace_devices_given = false, clock_given = false;
    for (; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-h") {
            // Only noted: the words after it are still checked, so "--help --bogus" is refused
            // rather than answered with the help.
            o.help = true;
            continue;
        }
        if (arg.size() < 3 || arg.substr(0, 2) != "--") break;  // not a host option
        std::string_view name = arg, value;
        bool has_value = false;
        // Splits at the first '=' only, so "--keys=a=b" gives the value "a=b".
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        if (name == "--help" || name == "--version") {
            if (has_value) refuse("option " + std::string(name) + " takes no value");
            (name == "--help" ? o.help : o.version) = true;
            continue;
        }
        if (!takes_value(name)) refuse("unknown option " + std::string(name) + " (see --help)");
        if (!has_value) {
            if (i + 1 == args.size()) refuse("option " + std::string(name) + " needs a value");
            // The next word is the value whatever it looks like: "--trace --keys" names a trace
            // file called "--keys". Moving `i` on keeps the loop from reading that word again as
            // an option.
            value = args[++i];
        }
        if (name == "--machine") {
            if (value.empty()) refuse("option --machine needs a folder");
            set_once(o.machine, name, value);
        } else if (name == "--keys") {
            if (o.keys_file) refuse("--keys and --keys-file cannot both be given");
            set_once(o.keys, name, value);
        } else if (name == "--keys-file") {
            if (o.keys) refuse("--keys and --keys-file cannot both be given");
            set_once(o.keys_file, name, value);
        } else if (name == "--screen") {
            set_once(o.screen, name, value);
        } else if (name == "--trace") {
            set_once(o.trace, name, value);
        } else if (name == "--trace-devices") {
            if (trace_devices_given) refuse("option --trace-devices given twice");
            trace_devices_given = true;
            auto mask = machine::parse_device_list(value);
            // An empty list is refused here whatever the parser makes of it.
            if (!mask || value.empty())
                refuse("unknown device in --trace-devices '" + std::string(value) +
                       "' (video, dos, kbd, disk, printer, clock, port, fpu, msw, system)");
            o.trace_devices = *mask;
        } else if (name == "--clock") {
            if (clock_given) refuse("option --clock given twice");
            clock_given = true;
            o.clock = parse_clock(value);
            if (!o.clock) refuse("--clock wants \"YYYY-MM-DD HH:MM:SS\", not '" + std::string(value) + "'");
        }
    }
    const bool tail_on_purpose = i > 0 && args[i - 1] == "--";
    if (i < args.size()) {
        if (!takes_tail) refuse("unexpected argument '" + std::string(args[i]) + "' (see --help)");
        for (size_t first = i; i < args.size(); ++i) {
            if (i > first) o.tail += ' ';
            o.tail += args[i];
            // Cuts off a "=VALUE" part, so "--keys=abc" is noted as "--keys". Without a '=' find
            // gives npos, and substr keeps the whole word.
            const std::string_view name = args[i].substr(0, args[i].find('='));
            if (!tail_on_purpose && (takes_value(name) || name == "--help" || name == "-h" || name == "--version"))
                o.tail_host_options.emplace_back(name);
        }
    }
    return o;
}

// The first source that gives a folder wins, and an empty variable counts as unset. A folder from
// PCMAINT_MACHINE is marked as a default just like the two after it.
MachineDir machine_dir(const HostOptions& options, const std::function<std::string(const char*)>& env) {
    if (options.machine) return {*options.machine, false};
    if (std::string d = env("PCMAINT_MACHINE"); !d.empty()) return {d, true};
    // A relative XDG_DATA_HOME is no base at all (the XDG rule): passed over.
    if (std::string d = env("XDG_DATA_HOME"); !d.empty() && std::filesystem::path(d).is_absolute())
        return {std::filesystem::path(d) / "pcmaint" / "machine", true};
    return {std::filesystem::path(env("HOME")) / ".local" / "share" / "pcmaint" / "machine", true};
}

// The options, device names and default folders are written out by hand, so a change in
// parse_options or machine_dir has to be repeated in this text.
std::string usage_text(std::string_view program, bool takes_tail, std::string_view purpose) {
    std::string p(program);
    std::string text = purpose.empty() ? "" : p + " - " + std::string(purpose) + "\n\n";
    text += "usage: " + p + " [host options]" + (takes_tail ? " [--] [tail ...]" : "") + "\n";
    if (takes_tail)
        text +=
            "\n"
            "The words after the host options, joined by single blanks, are the DOS command\n"
            "tail: its digits form the run number, the number of passes (0-16383), plus\n"
            "16384 to stop at the first failure. \"" + p + " 3\" runs three passes,\n"
            "\"" + p + " 16387\" three that stop at the first failure. Host options after the\n"
            "first word of the tail are words of the tail too (a warning says so).\n";
    text +=
        "\n"
        "host options:\n"
        "  --machine DIR          the machine folder (default $PCMAINT_MACHINE, else\n"
        "                         $XDG_DATA_HOME/pcmaint/machine, else\n"
        "                         ~/.local/share/pcmaint/machine; a default folder\n"
        "                         gets the default machine on first use)\n"
        "  --keys TEXT            run headless, typing these keys\n"
        "  --keys-file FILE       the same, keys read from a file\n"
        "  --screen FILE          write screen snapshots as JSON lines (- standard output)\n"
        "  --trace FILE           write every machine call as JSON lines (- likewise)\n"
        "  --trace-devices LIST   trace only these devices: video, dos, kbd, disk,\n"
        "                         printer, clock, port, fpu, msw, system\n"
        "  --clock \"YYYY-MM-DD HH:MM:SS\"\n"
        "                         the clock starts there for this run and stands\n"
        "                         still; a time the program sets is kept\n"
        "  -h, --help, --version\n"
        "  --                     ends the host options\n"
        "\n"
        "keys: printable characters as themselves; <Enter> <Esc> <Bksp> <Tab> <Space>\n"
        "<Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F10>\n"
        "<Ctrl-C> <Ctrl-Break> <lt> <xHH>; directives <snap> and <printer STATE>.\n"
        "Without a terminal and without --keys, standard input gives the keys.\n"
        "Headless, the final screen goes to standard output unless --screen is given.\n"
        "\n"
        "exit status: the program's DOS return code; 0 after a restart; 130 after\n"
        "Ctrl-C or Ctrl-Break; 124 when the keys ran out; 64 a wrong command line;\n"
        "66 an unreadable --keys-file; 69 a terminal that cannot show the PC's screen\n"
        "(TERM unset, or no cursor addressing); 70 the machine failed; 73 a --screen or\n"
        "--trace file that cannot be written; 78 a machine folder that does not load or\n"
        "is in use.\n";
    return text;
}

}  // namespace host
