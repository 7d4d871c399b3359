// pcmachine export: the folder's PC as a QEMU command line or a Bochs
// config, for a person to start the emulator by hand; with --diskette it
// boots a diskette (the boot diskette unless one is named) in drive A.
#include <iostream>

#include "folder/escaped.h"
#include "folder/folder.h"
#include "tools/pcmachine/dos_files.h"
#include "tools/pcmachine/emulators/emulator_args.h"
#include "tools/pcmachine/pcmachine.h"

namespace fs = std::filesystem;

namespace pcmachine {

int export_command(const Args& args) {
    if (args.empty() || args[0].starts_with("--")) throw Usage{"export: the folder is missing", UsageHint::commands};
    const fs::path dir{std::string(args[0])};
    std::string_view engine;
    std::optional<fs::path> output, diskette;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view opt = args[i];
        if (opt == "--diskette") {
            // Its file is optional: the next word, unless that is an option.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) diskette = fs::path(std::string(args[++i]));
            else diskette = fs::path();
            continue;
        }
        if (opt != "--for" && opt != "--output") throw Usage{"export: unknown option '" + std::string(opt) + "'", UsageHint::commands};
        if (i + 1 >= args.size()) throw Usage{"export: " + std::string(opt) + " wants a value", UsageHint::commands};
        const std::string_view v = args[++i];
        if (opt == "--for") {
            if (v != "qemu" && v != "bochs") throw Usage{"export: --for " + std::string(v) + ": the engine is qemu or bochs"};
            engine = v;
        } else {
            output = fs::path(std::string(v));
        }
    }
    if (engine.empty()) throw Usage{"export: --for qemu or --for bochs is missing"};
    if (diskette) {
        const bool named = !diskette->empty();
        if (!named) {
            const DosFiles dos = dos_files();
            diskette = dos.dir / "pcmaint-boot.img";
            if (!fs::is_regular_file(*diskette)) {
                std::cerr << "pcmachine: " << missing_dos_file(dos, "pcmaint-boot.img") << "\n";
                return exit_unavailable;
            }
        } else if (!fs::is_regular_file(*diskette)) {
            std::cerr << "pcmachine: " << folder::escaped(diskette->string()) << ": no such diskette image\n";
            return exit_no_input;
        }
        // The line may be run from anywhere.
        diskette = fs::absolute(*diskette).lexically_normal();
    }

    // Under the folder's lock: no program changes the CMOS or the clock
    // while they are read, and the Bochs image is made whole.
    folder::FolderLock lock(dir);
    const machine::MachineConfig c = folder::load_folder(dir);
    if (output) refuse_own_file(c, *output, "the output");
    const auto cmos = read_cmos_file(c.cmos_file);
    EmulatorFiles files = folder_files(c);
    if (diskette) files.floppy = *diskette;
    const auto clock = folder_clock(c);
    std::string text;
    if (engine == "qemu") {
        text = qemu_program;
        for (const std::string& a : qemu_args(c, cmos, files, clock)) text += " " + shell_quoted(a);
        text += "\n";
    } else {
        text = bochs_config(c, cmos, files, clock);
        const auto image = bochs_cmos(c, cmos, diskette.has_value());
        write_output(files.bochs_cmos, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    }
    lock.keep(c);
    if (output)
        write_output(*output, text);
    else
        std::cout << text;
    return exit_ok;
}

}  // namespace pcmachine
