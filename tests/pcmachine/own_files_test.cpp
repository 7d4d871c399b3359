// The folder's own files under every command that works on a folder:
// temporaries of killed runs removed, output files that are the folder's
// own refused, key files read with the programs' checks.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

ProcessResult pcmachine(const std::vector<std::string>& args,
                        const std::map<std::string, std::optional<std::string>>& env = {}) {
    return run_process(built_file("tools/pcmachine/pcmachine"), args, "", env);
}

// Temporaries that runs killed while writing leave beside the folder's
// files, and one of a file that is not the folder's.
const char* leftovers[] = {"cmos.bin.new-4242",      "disk-c.img.new-17", "disk-c.img.tracks.new-3",
                           "cmos-bochs.bin.new-9",   "machine.toml.new-5", "printer.txt.new-12",
                           "clock-offset.new-8",     "cmos.bin.new"};
const char* not_ours = "notes.txt.new-5";

TEST(Leftovers, EveryCommandThatLoadsUnderTheLockRemovesThem) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string cmos_image = tmp.str() + "/cmos-image.bin";
    fs::copy_file(fs::path(dir) / "cmos.bin", cmos_image);
    TempDir no_programs;  // run refused for want of the .COM files, after the folder loaded
    const std::map<std::string, std::optional<std::string>> no_dos = {{"PCMAINT_DOS_DIR", no_programs.str()}};
    const std::pair<std::vector<std::string>, int> commands[] = {
        {{"create", dir}, 0},
        {{"export", dir, "--for", "qemu"}, 0},
        {{"export", dir, "--for", "bochs"}, 0},
        {{"cmos", dir, "set", "10", "40"}, 0},
        {{"cmos", dir, "fix-checksum"}, 0},
        {{"cmos", dir, "import", cmos_image}, 0},
        {{"run", dir, "--engine", "dosbox", "diskprep", "--keys", "0"}, 69},
    };
    for (const auto& [args, status] : commands) {
        for (const char* name : leftovers) write_file(fs::path(dir) / name, "half");
        write_file(fs::path(dir) / not_ours, "mine");
        const ProcessResult r = pcmachine(args, no_dos);
        EXPECT_EQ(r.status, status) << args[0] << " " << args[2] << ": " << r.err;
        for (const char* name : leftovers) EXPECT_FALSE(fs::exists(fs::path(dir) / name)) << args[0] << " " << name;
        EXPECT_EQ(read_file(fs::path(dir) / not_ours), "mine") << args[0];
    }
}

}  // namespace
