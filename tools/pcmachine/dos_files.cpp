/*
 * Settles which folder the DOS files come from and words the message for a missing one to match:
 * dos_files collects the inputs, find_dos_files chooses among them, and the `from` it records
 * picks the advice in missing_dos_file.
 */
#include "tools/pcmachine/dos_files.h"

#include <cstdlib>
#include <system_error>

#ifndef PCMAINT_BUILD_BINARY
#define PCMAINT_BUILD_BINARY ""
#endif
#ifndef PCMAINT_BUILD_DIR
#define PCMAINT_BUILD_DIR ""
#endif

namespace fs = std::filesystem;

namespace pcmachine {

DosFiles find_dos_files(const char* environment, const fs::path& self, const fs::path& build_binary,
                        const fs::path& build) {
    if (environment && *environment) return {fs::path(environment), DosFiles::From::environment, build};
    std::error_code ec;
    // Compares the files, not the spelling of their paths, so a link to the build's program
    // matches too. An error gives false and leads to the installed folder.
    if (!build_binary.empty() && fs::equivalent(self, build_binary, ec))
        return {build / "dos", DosFiles::From::build, build};
    // Drops the program's name and its folder: /usr/bin/pcmachine gives /usr/share/pcmaint/dos.
    return {(self.parent_path().parent_path() / "share/pcmaint/dos").lexically_normal(), DosFiles::From::installed,
            build};
}

DosFiles dos_files() {
    std::error_code ec;
    // Gives an empty path on failure instead of throwing.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return find_dos_files(std::getenv("PCMAINT_DOS_DIR"), self, PCMAINT_BUILD_BINARY, PCMAINT_BUILD_DIR);
}

std::string missing_dos_file(const DosFiles& files, const fs::path& file) {
    const std::string path = (files.dir / file).string();
    switch (files.from) {
    case DosFiles::From::environment:
        return path + " is missing ($PCMAINT_DOS_DIR names the folder of the .COM files and pcmaint-boot.img)";
    case DosFiles::From::build:
        return path + " is missing (cmake --build " + files.build.string() + " --target dos makes it)";
    case DosFiles::From::installed:
        break;
    }
    return path + " is missing (the install puts it there: cmake --build BUILD --target dos, then cmake --install BUILD)";
}

}  // namespace pcmachine
