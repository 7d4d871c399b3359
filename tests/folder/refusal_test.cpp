// The line that refuses a folder: files named under the folder as given,
// the command that makes what is missing.
#include "folder/refusal.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using machine::LoadError;

TEST(RefusalLine, NamesTheFileUnderTheFolderAsGivenAndSaysWhatMakesAMissingOne) {
    testsupport::TempDir tmp;
    const fs::path real = fs::canonical(tmp.path()) / "real";
    fs::create_directories(real / "drives");
    const fs::path named = tmp.path() / "pc";  // the folder as given: a link to it
    fs::create_symlink(real, named);
    const fs::path none = tmp.path() / "none";
    const std::string make_state = " (pcmachine create " + named.string() + " makes the missing state files)";
    const std::string make_machine = " (pcmachine create " + named.string() + " makes a machine there)";
    struct Case {
        LoadError error;
        fs::path dir;
        std::string line;
    };
    const Case cases[] = {
        // A state file as the machine names it: by its resolved path.
        {{LoadError::missing, real / "cmos.bin", "missing"}, named,
         (named / "cmos.bin").string() + ": missing" + make_state},
        {{LoadError::damaged, real / "drives/c.img", "image is 100 bytes, 174080 expected"}, named,
         (named / "drives/c.img").string() + ": image is 100 bytes, 174080 expected"},
        {{LoadError::bad_config, real / "machine.toml", "[fpu] fault \"x\" needs kind \"emulated\""}, named,
         (named / "machine.toml").string() + ": [fpu] fault \"x\" needs kind \"emulated\""},
        // machine.toml and the folder as the loader names them: as given.
        {{LoadError::missing, named / "machine.toml", "missing"}, named,
         (named / "machine.toml").string() + ": missing" + make_machine},
        {{LoadError::missing, none, "missing"}, none,
         none.string() + ": missing (pcmachine create " + none.string() + " makes a machine there)"},
        {{LoadError::in_use, named, "in use by another program"}, named,
         named.string() + ": in use by another program"},
        {{LoadError::missing, "pc/machine.toml", "missing"}, "pc",
         "pc/machine.toml: missing (pcmachine create pc makes a machine there)"},
        // Outside the folder, or no folder known: as it stands.
        {{LoadError::cannot_access, tmp.path() / "elsewhere", "cannot be read"}, named,
         (tmp.path() / "elsewhere").string() + ": cannot be read"},
        {{LoadError::missing, real / "cmos.bin", "missing"}, "",
         (real / "cmos.bin").string() + ": missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder::refusal_line(c.error, c.dir), c.line) << c.error.file << " in " << c.dir;
}

}  // namespace
