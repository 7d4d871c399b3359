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
        {{"conformance", dir}, 0},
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

// A key file is read by the programs and by pcmachine run alike: the same
// refusals, the same 66, before the folder is touched.
TEST(KeysFile, TheProgramsAndRunRefuseTheSameFilesWithTheSameLine) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string big = tmp.str() + "/big.keys", limit = tmp.str() + "/limit.keys";
    {
        std::ofstream(big) << std::string((1 << 20) + 1, ' ');
        std::string keys = "0<Enter>";
        std::ofstream(limit) << keys << std::string((1 << 20) - keys.size(), ' ');
    }
    const auto before = listing(dir);
    const std::string too_long = ": cannot read the keys (more than 1 MB, longer than any key script)";
    const std::pair<std::string, std::string> refused[] = {
        {dir, dir + ": cannot read the keys (it is a folder)"},
        {"/dev/zero", "/dev/zero" + too_long},
        {big, big + too_long},
        {tmp.str() + "/none.keys", tmp.str() + "/none.keys: cannot read the keys (No such file or directory)"},
    };
    for (const auto& [file, line] : refused) {
        const ProcessResult p = run_process(built_program("diskprep"), {"--machine", dir, "--keys-file", file});
        EXPECT_EQ(p.status, 66) << file;
        EXPECT_EQ(p.err, "diskprep: " + line + "\n");
        const ProcessResult r = pcmachine({"run", dir, "--engine", "dosbox", "diskprep", "--keys-file", file});
        EXPECT_EQ(r.status, 66) << file;
        EXPECT_EQ(r.err, "pcmachine: " + line + "\n");
    }
    // Standard input, which run reads whole before the start, likewise.
    const ProcessResult z = run_process(
        "/bin/sh", {"-c", "exec \"$0\" run \"$1\" --engine dosbox diskprep < /dev/zero",
                    built_file("tools/pcmachine/pcmachine"), dir});
    EXPECT_EQ(z.status, 66);
    EXPECT_EQ(z.err, "pcmachine: standard input" + too_long + "\n");
    EXPECT_EQ(listing(dir), before);
    // A file of the limit is a key script like any other.
    const ProcessResult p = run_process(built_program("diskprep"), {"--machine", dir, "--keys-file", limit});
    EXPECT_EQ(p.status, 0) << p.err;
}

// An output file that is one of the folder's own, by any name: refused
// with one line before anything is opened, by the programs and pcmachine.
TEST(OwnFiles, NoOutputFileIsOneOfTheFoldersOwn) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc", d = dir + "/";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    fs::create_hard_link(d + "disk-c.img", tmp.str() + "/hard-link.img");
    fs::create_symlink(d + "disk-c.img.tracks", tmp.str() + "/tracks-link");
    fs::create_symlink(d + "clock-offset", tmp.str() + "/dangling");
    fs::create_directory(d + "sub");
    const std::pair<std::string, std::string> targets[] = {
        {d + "disk-c.img", "disk-c.img"},
        {d + "disk-c.img.tracks", "disk-c.img.tracks"},
        {d + "cmos.bin", "cmos.bin"},
        {d + "machine.toml", "machine.toml"},
        {d + "printer.txt", "printer.txt"},
        {d + "machine.lock", "machine.lock"},
        {d + "clock-offset", "clock-offset"},  // not made yet
        {d + "cmos-bochs.bin", "cmos-bochs.bin"},
        {d + "sub/../cmos.bin", "cmos.bin"},
        {tmp.str() + "/hard-link.img", "disk-c.img"},
        {tmp.str() + "/tracks-link", "disk-c.img.tracks"},
        {tmp.str() + "/dangling", "clock-offset"},
    };
    const auto before = listing(tmp.path());
    for (const auto& [target, own] : targets) {
        const std::string line = target + ": is the machine's own " + own + ", not a file for ";
        const std::pair<std::vector<std::string>, std::string> runs[] = {
            {{built_program("diskprep"), "--machine", dir, "--keys", "0<Enter>", "--screen", target},
             "diskprep: " + line + "the screens"},
            {{built_program("diskprep"), "--machine", dir, "--keys", "0<Enter>", "--trace", target},
             "diskprep: " + line + "the trace"},
            {{"run", dir, "--engine", "dosbox", "diskprep", "--keys", "0<Enter>", "--screen", target},
             "pcmachine: " + line + "the screens"},
            {{"export", dir, "--for", "bochs", "--output", target}, "pcmachine: " + line + "the output"},
            {{"tracks", dir, "--output", target}, "pcmachine: " + line + "the output"},
            {{"conformance", dir, "--output", target}, "pcmachine: " + line + "the output"},
        };
        for (const auto& [args, says] : runs) {
            const ProcessResult r = args[0] == built_program("diskprep")
                                        ? run_process(args[0], {args.begin() + 1, args.end()})
                                        : pcmachine(args);
            EXPECT_EQ(r.status, 73) << says;
            EXPECT_EQ(r.err, says + "\n");
        }
    }
    EXPECT_EQ(listing(tmp.path()), before);
    // A temporary of one of them is the machine's too; a file of the
    // owner's beside them is written.
    const ProcessResult t = pcmachine({"tracks", dir, "--output", d + "cmos.bin.new-77"});
    EXPECT_EQ(t.status, 73);
    EXPECT_EQ(t.err, "pcmachine: " + d + "cmos.bin.new-77: is a temporary of the machine's own cmos.bin, not a file "
                     "for the output\n");
    EXPECT_EQ(pcmachine({"tracks", dir, "--output", d + "report.txt"}).status, 0);
}

// A run refused before its engine starts leaves the --screen file as it
// was, as the programs do, and takes away one it made.
TEST(RunScreenFile, ARefusedRunLeavesItAsItWas) {
    TempDir tmp, no_programs;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    const std::string kept = tmp.str() + "/kept.json", made = tmp.str() + "/made.json";
    write_file(kept, "{\"when\":\"end\"}\n");
    for (const std::string& screen : {kept, made}) {
        const ProcessResult r = pcmachine({"run", dir, "--engine", "dosbox", "diskprep", "--keys", "0", "--screen", screen},
                                          {{"PCMAINT_DOS_DIR", no_programs.str()}});
        EXPECT_EQ(r.status, 69) << r.err;
        EXPECT_EQ(r.err_lines().size(), 1u) << r.err;
    }
    EXPECT_EQ(read_file(kept), "{\"when\":\"end\"}\n");
    EXPECT_FALSE(fs::exists(made));
}

}  // namespace
