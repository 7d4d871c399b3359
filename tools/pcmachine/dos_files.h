// Where pcmachine finds the .COM files and the boot diskette: the folder
// that $PCMAINT_DOS_DIR names; else the build's own dos/ when pcmachine is
// the build's; else share/pcmaint/dos/ of the prefix it is installed in.
#pragma once
#include <filesystem>
#include <string>

namespace pcmachine {

struct DosFiles {
    enum class From { environment, build, installed };
    std::filesystem::path dir;
    From from = From::installed;
    std::filesystem::path build;  // the build folder, for the command that makes a file
};

// `environment`: $PCMAINT_DOS_DIR (null or empty: unset); `self`: this
// executable; `build_binary`, `build`: the build's pcmachine and its build
// folder, as the build knew them.
DosFiles find_dos_files(const char* environment, const std::filesystem::path& self,
                        const std::filesystem::path& build_binary, const std::filesystem::path& build);

// The files of this pcmachine: by its own path, $PCMAINT_DOS_DIR and the build's.
DosFiles dos_files();

// One line for a file of `files.dir` that is missing, naming what makes it.
std::string missing_dos_file(const DosFiles& files, const std::filesystem::path& file);

}  // namespace pcmachine
