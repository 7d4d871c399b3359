// The machine.toml inputs that once led the TOML parser into undefined
// behaviour, as the operator meets them: one line and 78, in every build.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

TEST(FuzzedToml, TheProgramsAndPcmachineRefuseItWithOneLine) {
    for (const char* name : {"toml-unreachable.toml", "toml-assert.toml"}) {
        TempDir dir;
        fs::copy_file(fs::path(PCMAINT_SOURCE_DIR) / "tests/folder/toml_inputs" / name, dir.path() / "machine.toml");
        const auto before = listing(dir.path());
        const ProcessResult runs[] = {
            run_process(built_program("diskprep"), {"--machine", dir.str(), "--keys", "0<Enter>"}),
            run_process(built_file("tools/pcmachine/pcmachine"), {"show", dir.str()}),
        };
        for (const ProcessResult& r : runs) {
            EXPECT_EQ(r.status, 78) << name << r.err;
            ASSERT_EQ(r.err_lines().size(), 1u) << name << r.err;
            EXPECT_NE(r.err.find(dir.str() + "/machine.toml: line "), std::string::npos) << r.err;
        }
        EXPECT_EQ(listing(dir.path()), before) << name;
    }
}

}  // namespace
