// pcmachine cmos: one register of cmos.bin read or written in place.
#include <iostream>

#include "folder/cmos_image.h"
#include "folder/folder.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

namespace {

// 3Fh is the last register accepted, which keeps the result a valid index into the 64 registers.
unsigned reg_arg(std::string_view v) {
    auto r = parse_hex(v, 0x3F);
    if (!r) throw Usage{"cmos: register " + std::string(v) + " is not a hex number 00h-3Fh"};
    return *r;
}

}  // namespace

int cmos_command(const Args& args) {
    if (args.empty()) throw Usage{"cmos: the folder is missing", UsageHint::commands};
    if (args.size() < 2) throw Usage{"cmos: get, set, dump, fix-checksum or import is missing"};
    const std::filesystem::path dir{std::string(args[0])};
    const std::string_view what = args[1];
    // The count takes in the folder and the operation themselves: DIR set REG VALUE makes 4, DIR
    // dump makes 2. 0 stands for an unknown operation and is dealt with before the counts are
    // compared.
    const size_t want = what == "get" || what == "import" ? 3
                        : what == "set"                    ? 4
                        : what == "dump" || what == "fix-checksum" ? 2
                                                           : 0;
    if (want == 0) throw Usage{"cmos: unknown operation '" + std::string(what) + "'", UsageHint::commands};
    if (args.size() != want)
        throw Usage{"cmos " + std::string(what) +
                    (what == "get" ? " takes REG" : what == "set" ? " takes REG VALUE" : what == "import" ? " takes FILE" : " takes nothing more")};

    // Handed over before any lock is taken here, as import_cmos takes the folder's lock itself.
    if (what == "import") return import_cmos(dir, std::filesystem::path(std::string(args[2])));
    if (what == "get") {
        // Parsed before the folder is loaded, so a mistyped register is reported as a usage error
        // whatever state the folder is in.
        unsigned reg = reg_arg(args[2]);
        machine::MachineConfig c = folder::load_folder(dir);
        std::cout << hex2(read_cmos_file(c.cmos_file)[reg]) << "\n";
        return exit_ok;
    }
    if (what == "dump") {
        machine::MachineConfig c = folder::load_folder(dir);
        const auto r = read_cmos_file(c.cmos_file);
        for (unsigned row = 0; row < 64; row += 16) {
            std::cout << hex2(row) << ":";
            // Each row is 16 registers, so the third starts at 20h. substr keeps the two digits
            // and drops what hex2 puts after them.
            for (unsigned i = 0; i < 16; ++i) std::cout << " " << hex2(r[row + i]).substr(0, 2);
            std::cout << "\n";
        }
        return exit_ok;
    }
    if (what == "set") {
        unsigned reg = reg_arg(args[2]);
        auto value = parse_hex(args[3], 0xFF);
        if (!value) throw Usage{"cmos: value " + std::string(args[3]) + " is not a hex byte 00h-FFh"};
        // The lock comes after the arguments are checked and before the folder is loaded, so that
        // loading and writing both happen under it.
        folder::FolderLock lock(dir);
        machine::MachineConfig c = folder::load_folder(dir);
        const uint8_t byte = uint8_t(*value);
        write_cmos_bytes(c.cmos_file, reg, &byte, 1);
        lock.keep(c);
        // Only the one byte was written, so a register inside the summed range can leave the
        // stored checksum out of step. It is left to the user, who may have several registers to
        // set first.
        if (reg >= platform::cmos::checksum_first && reg <= platform::cmos::checksum_last)
            std::cerr << "pcmachine: the checksum in 2Eh/2Fh is as it was (pcmachine cmos DIR fix-checksum sets it)\n";
        return exit_ok;
    }
    // fix-checksum
    folder::FolderLock lock(dir);
    machine::MachineConfig c = folder::load_folder(dir);
    auto r = read_cmos_file(c.cmos_file);
    folder::cmos::store_checksum(r);
    // store_checksum works on the copy in memory; only the two checksum bytes go back to the file.
    // High byte first: a sum of 1234h is 12h in 2Eh and 34h in 2Fh.
    write_cmos_bytes(c.cmos_file, platform::cmos::checksum_high, &r[platform::cmos::checksum_high], 2);
    lock.keep(c);
    std::cout << "checksum 2Eh/2Fh = " << hex4(folder::cmos::stored_checksum(r)) << "\n";
    return exit_ok;
}

}  // namespace pcmachine
