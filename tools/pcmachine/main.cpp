// pcmachine: makes, shows and changes machine folders.
#include <exception>
#include <filesystem>
#include <iostream>

#include "folder/escaped.h"
#include "folder/refusal.h"
#include "tools/pcmachine/pcmachine.h"

#ifndef PCMAINT_VERSION
// Stands in when the build defines no version; --version then prints "pcmachine (pcmaint) 0.0.0".
#define PCMAINT_VERSION "0.0.0"
#endif

namespace {

// Printed to standard output exactly as it stands: in a raw string each space and line break
// counts and a backslash escapes nothing. The text ends at the first closing parenthesis followed
// directly by a double quote, so that pair must not occur inside it. Nothing ties the text to the
// code: a command added to the chain in main, or a changed exit status, has to be entered here by
// hand.
constexpr const char* help_text =
    R"(pcmachine - make, show and change machine folders, and run them on emulators

Usage: pcmachine COMMAND DIR [...]

Commands:
  create DIR [options]    without DIR/machine.toml: write one and make the
                          machine's state files (the default machine unless
                          machine options say otherwise); with one: make the
                          state files it names that are missing. Existing
                          files are never overwritten.
  show DIR                the configuration as the CMOS holds it, decoded,
                          with the checksum verdict; each drive's geometry,
                          CMOS type and format state
  cmos DIR get REG        print register REG (00h-3Fh) of cmos.bin
  cmos DIR set REG VALUE  write VALUE into register REG in place; the
                          checksum in 2Eh/2Fh is NOT updated
  cmos DIR fix-checksum   store the sum of 10h-2Dh in 2Eh/2Fh
  cmos DIR dump           all 64 registers, 16 a line
  cmos DIR import FILE    take registers 10h-31h (the configuration, its
                          checksum and the extended memory copy) from a
                          64-, 128- or 256-byte CMOS image, such as the one
                          an emulator wrote back; refused whole when its
                          checksum or an encoding is wrong. The clock and
                          the other registers stay the folder's.
  tracks DIR [--drive c|d] [--format text|json|svg] [--output FILE]
                          the tracks of drive C (or D) that are not plain
                          good: marks, defects, unformatted tracks, odd
                          interleaves, and what a Surface Analysis counts;
                          as lines (default), as JSON or as an SVG picture.
                          Reads the folder only; FILE is written whole or
                          not at all.
  export DIR --for qemu|bochs [--diskette [FILE]] [--output FILE]
                          the folder's PC for an emulator: a QEMU command
                          line, or a Bochs config (and cmos-bochs.bin, the
                          CMOS image it loads, made beside cmos.bin; its
                          printer writes printer-bochs.txt, which Bochs
                          empties at start); printed, or written to FILE.
                          With --diskette it boots drive A: FILE, else the
                          boot diskette (the start menu of the programs)
  run DIR --engine dosbox|qemu|bochs PROGRAM [options] [-- TAIL ...]
                          run the real DOS program (diskprep, setup,
                          coprotest) on an emulator with the folder's
                          drives; see "Options of run"
  conformance [DIR] [options]
                          run a probe of the calls the programs rely on
                          on the virtual AT and on the engines asked for,
                          and report where an engine answers otherwise;
                          see "Options of conformance"
  -h, --help              this text
  --version               the version of pcmachine

REG and VALUE are hex: 12h, 0x12 and 12 are the same.

Machine options of create (only where DIR has no machine.toml yet):
  --model HH              BIOS model byte: FCh (AT controller, default),
                          any other gives the XT controller
  --rom-byte HH           byte at F800:004Ah (default 32h)
  --cpu-mhz N             1-1000 (default 8)
  --video color|mono      (default color)
  --fpu host|emulated|none   (default host on x86 hosts, else emulated)
  --fault NAME            a named fault of the emulated 80287 (compare-
                          unordered, stack-top-stuck, unmasked-invalid,
                          unmasked-zero-divide, busy-stuck,
                          error-summary-stuck); implies --fpu emulated
  --printer STATE         ready | offline | paper-out | fails-after:N
  --drive X=CYLxHEADSxSECTORS
                          drive c or d with this geometry (cylinders 2-1024,
                          heads 1-16, sectors 1-63); repeatable. Given once
                          or more, only the drives given exist, without the
                          default drive C's defect and marked track.
  --defect X:CYL/HEAD[/SECTOR][:OP[:STATUS[:TIMES]]]
                          a media defect on drive c or d: sector 0 or none
                          the whole track; OP read (default) | format |
                          recalibrate; STATUS hex (default 10h); TIMES 0
                          always (default) or the first N attempts of each
                          run. Repeatable.
  --image X=FILE          adopt FILE, an image made elsewhere, as drive c's
                          or d's image (with its --drive geometry): copied
                          into the folder (a copy-on-write clone where the
                          file system makes one), its tracks recorded as of
                          format unknown unless --interleave is named. Its
                          size must be the geometry's.
  --keep-tail             take a longer --image, its bytes past the
                          geometry kept as they are
Format options of create (for the drive files it makes):
  --interleave N          format every track at interleave N (default 3;
                          for an image already there: format unknown)
  --unformatted           leave every track unformatted
  --mark-bad [X:]CYL/HEAD mark the track bad as the machine's controller
                          does (drive C unless X is d); repeatable

Options of run:
  --engine dosbox|qemu|bochs
                          the emulator
  --keys TEXT             type these keys (the programs' key notation) and
                          run headless
  --keys-file FILE        the same, read from a file
  --screen FILE           write screen snapshots as JSON lines
  --clock "YYYY-MM-DD HH:MM:SS"
                          the clock starts there (else the folder's clock)
  --write                 let the engine write the folder's own images (else
                          it works on copies); their track stores say so
  Without --keys in a terminal, the emulator opens for you: QEMU in the
  terminal (the boot diskette's menu comes after the program, and its 0
  switches the PC off: exit status 0), DOSBox in a window where there is a
  display; Bochs is refused. Without a terminal, standard input gives the
  keys. Headless, the final screen goes to standard output unless --screen
  is given. Exit status as the program's; 69 when the engine cannot run, 70
  when it ended before the program, 128 + N after signal N.

Options of conformance:
  --engine qemu|bochs|dosbox|all
                          an engine to run it on too (repeatable); all:
                          every one installed, all at once
  --format text|markdown|json
                          the report as columns (default), a Markdown
                          table, or JSON for other programs
  --output FILE           write the report to FILE, whole or not at all
  --expect FILE           a JSON report of an earlier run: each answer that
                          changed since is named, and the exit status is 1
                          (66 when FILE cannot be read, 65 when it is no
                          such report)
  The folder is left as it was: every run works on copies. Exit status 69
  when an engine named is not installed, 70 when the probe did not run to
  its end on one.

Exit status: 0 done, 64 wrong command line, 65 the file to import or
adopt is refused, 66 the keys cannot be read, 73 the --output or --screen
file cannot be written or is one of the folder's own, 78 the folder does
not load or cannot be written.
)";

// A folder that does not load: its one line, the files under `dir` as the
// command line named it.
int refuse_folder(const machine::LoadError& e, const std::filesystem::path& dir) {
    // Goes to standard error, so that a command's output sent to a file or a pipe does not get the
    // message mixed in.
    std::cerr << "pcmachine: " << folder::escaped(folder::refusal_line(e, dir)) << "\n";
    return pcmachine::exit_folder;
}

}  // namespace

// Takes the first word as the command, hands the words after it to that command's function and
// gives the function's return value as the exit status. A command reports a failure in one of two
// ways: it throws, and a handler below prints one line and picks the status, or it prints its own
// line and returns the status, as export_command does when a diskette image is missing.
int main(int argc, char** argv) {
    using namespace pcmachine;
    // Leaves out the program's own name: "pcmachine show pc1" gives the words show and pc1. It is
    // declared outside the try block because the handler for LoadError still reads the folder from
    // it.
    Args args(argv + 1, argv + argc);
    try {
        // Has to come before args[0] is read, which does not exist on an empty command line. Being
        // inside the try block, it ends in the Usage handler like a wrong option does.
        if (args.empty()) throw Usage{"a command is missing", UsageHint::commands};
        std::string_view command = args[0];
        // The command word is dropped, so a command finds its folder at index 0, as export_command
        // expects. For "export pc1 --for qemu" that leaves pc1, --for and qemu.
        Args rest(args.begin() + 1, args.end());
        // --help after a command too ("pcmachine create --help"), never a folder's name.
        bool help = command == "-h" || command == "help";
        // -h and help count only as the first word, --help in any place. The loop runs before a
        // command is chosen, so asking for help never starts one and leaves the folder untouched.
        for (std::string_view a : args) help = help || a == "--help";
        if (help) {
            std::cout << help_text;
            return exit_ok;
        }
        // Only the first word is compared here; a --version after a command is passed on to that
        // command with the rest.
        if (command == "--version") {
            std::cout << "pcmachine (pcmaint) " << PCMAINT_VERSION << "\n";
            return exit_ok;
        }
        // The names are compared whole and with their case, so "Show" or "sho" matches none of
        // them and falls through to the throw after the chain. A new command goes before that
        // throw.
        if (command == "create") return create_command(rest);
        if (command == "show") return show_command(rest);
        if (command == "cmos") return cmos_command(rest);
        if (command == "tracks") return tracks_command(rest);
        if (command == "export") return export_command(rest);
        if (command == "run") return run_command(rest);
        if (command == "conformance") return conformance_command(rest);
        // The word is quoted as it was typed; the Usage handler passes the whole message through
        // folder::escaped before it is printed.
        throw Usage{"unknown command '" + std::string(command) + "'", UsageHint::commands};
    } catch (const Refused& e) {
        // A file from outside the folder that was turned down, for instance by open_input_file
        // when it cannot be opened or is a directory.
        std::cerr << "pcmachine: " << e.message << "\n";
        return exit_refused;
    } catch (const OutputError& e) {
        std::cerr << "pcmachine: " << e.message << "\n";
        return exit_cannot_create;
    } catch (const Usage& u) {
        // The hint is chosen where the error is thrown: export_command asks for
        // UsageHint::commands when the folder is missing, but names no hint for a wrong --for
        // value, whose message already lists both engines.
        std::cerr << "pcmachine: " << folder::escaped(u.message) << usage_hint(u.hint) << "\n";
        return exit_usage;
    } catch (const FolderRefused& e) {
        // This exception carries the folder it is about, so the command line is not needed to name
        // it. A bare LoadError has no folder with it, and the next handler takes the second word,
        // or an empty path when there is none.
        return refuse_folder(e.error, e.dir);
    } catch (const machine::LoadError& e) {
        // The folder is the word after the command.
        return refuse_folder(e, args.size() > 1 ? std::filesystem::path(std::string(args[1])) : "");
    } catch (const std::exception& e) {
        // The last resort for standard exceptions, such as the filesystem_error that copy_image
        // throws; it must stay behind the more specific handlers, because they are tried in order.
        // A type that does not derive from std::exception and has no handler here, such as
        // EngineError, would pass through and terminate the program, so a command that starts an
        // engine has to catch it itself.
        std::cerr << "pcmachine: " << folder::escaped(e.what()) << "\n";
        return exit_folder;
    }
}
