// Where pcmachine looks for the .COM files and the diskette, and the line
// it gives for one that is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/files.h"
#include "tools/pcmachine/dos_files.h"

namespace {

namespace fs = std::filesystem;
using pcmachine::DosFiles;
using pcmachine::find_dos_files;
using pcmachine::missing_dos_file;

// Checks how the folder of the DOS files is chosen and how a missing file is reported. A non-empty
// environment value wins; next, a program that is the build's own binary gets the build's dos
// folder; otherwise the folder is share/pcmaint/dos under the prefix above the program's bin. The
// DosFiles result carries its origin along, and missing_dos_file picks its advice by that origin.
TEST(DosFiles, EnvironmentFirstThenTheBuildsOwnThenThePrefix) {
    testsupport::TempDir tmp;
    const fs::path build = tmp.str() + "/build", binary = build / "tools/pcmachine/pcmachine";
    const fs::path installed = tmp.str() + "/prefix/bin/pcmachine";
    // The parent folders come first because an ofstream creates none.
    for (const fs::path& p : {binary, installed}) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // Started through this link, the program must still count as the build's binary, so the link
    // needs a real target.
    fs::create_symlink(binary, tmp.str() + "/link");
    struct Case {
        const char* env;
        fs::path self;
        fs::path dir;
        DosFiles::From from;
    } cases[] = {
        {"/opt/dos", binary, "/opt/dos", DosFiles::From::environment},
        {"/opt/dos", installed, "/opt/dos", DosFiles::From::environment},
        {"", binary, build / "dos", DosFiles::From::build},
        {nullptr, binary, build / "dos", DosFiles::From::build},
        {nullptr, tmp.str() + "/link", build / "dos", DosFiles::From::build},
        {nullptr, installed, tmp.str() + "/prefix/share/pcmaint/dos", DosFiles::From::installed},
        // A copy of the build's binary elsewhere is not the build's.
        {nullptr, tmp.str() + "/elsewhere/bin/pcmachine", tmp.str() + "/elsewhere/share/pcmaint/dos",
         DosFiles::From::installed},
    };
    // The "elsewhere" path is never created, so the prefix has to come from the path alone:
    // /elsewhere/bin/pcmachine gives /elsewhere.
    for (const Case& c : cases) {
        const DosFiles f = find_dos_files(c.env, c.self, binary, build);
        EXPECT_EQ(f.dir, c.dir) << c.self;
        EXPECT_EQ(int(f.from), int(c.from)) << c.self;
    }
    // A build that is gone: the binary's prefix.
    EXPECT_EQ(find_dos_files(nullptr, installed, "", build).from, DosFiles::From::installed);
}

// All three cases pass the same build folder, but only the build origin prints it; an installed
// copy gets the placeholder BUILD.
TEST(DosFiles, AMissingFileNamesTheCommandThatMakesIt) {
    const fs::path build = "/src/build";
    EXPECT_EQ(missing_dos_file({"/src/build/dos", DosFiles::From::build, build}, "pcmaint-boot.img"),
              "/src/build/dos/pcmaint-boot.img is missing (cmake --build /src/build --target dos makes it)");
    EXPECT_EQ(missing_dos_file({"/p/share/pcmaint/dos", DosFiles::From::installed, build}, "test/SETUP.COM"),
              "/p/share/pcmaint/dos/test/SETUP.COM is missing (the install puts it there: cmake --build BUILD "
              "--target dos, then cmake --install BUILD)");
    // A folder named by the user gets no cmake command, only the variable that chose it.
    EXPECT_EQ(missing_dos_file({"/opt/dos", DosFiles::From::environment, build}, "DISKPREP.COM"),
              "/opt/dos/DISKPREP.COM is missing ($PCMAINT_DOS_DIR names the folder of the .COM files and "
              "pcmaint-boot.img)");
}

}  // namespace
