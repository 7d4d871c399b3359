// pcmachine create --image stopped on the way (killed, or the disk full):
// never a folder whose machine.toml names a drive without its image; the
// same command finishes what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

const std::string pcmachine = built_file("tools/pcmachine/pcmachine");

// An image of data throughout, so its copy writes every block.
std::string data_image() {
    std::string image(40 * 4 * 17 * 512, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = char(1 + i % 251);
    return image;
}

// pcmachine under a file-size limit of 64 KB: past it a write kills the
// process (SIGXFSZ), or, with the signal ignored, fails as on a full disk.
ProcessResult create_limited(const std::vector<std::string>& args, bool as_full_disk) {
    std::vector<std::string> shell = {"-c", std::string(as_full_disk ? "trap '' XFSZ; " : "") +
                                                "ulimit -f 64; exec \"$0\" \"$@\"", pcmachine};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_process("/bin/sh", shell);
}

bool has_temporaries(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".new") != std::string::npos) return true;
    return false;
}

TEST(AdoptStopped, AKillInTheCopyLeavesNoMachineTomlAndCreateFinishes) {
    TempDir tmp;
    const std::string source = tmp.str() + "/old.img", dir = tmp.str() + "/pc";
    write_file(source, data_image());
    const std::vector<std::string> args = {"create", dir, "--drive", "c=40x4x17", "--image", "c=" + source};
    const ProcessResult killed = create_limited(args, false);
    if (killed.status == 0 && killed.out.find("clone") != std::string::npos)
        GTEST_SKIP() << "the file system clones: no copy to stop";
    ASSERT_EQ(killed.status, 128 + SIGXFSZ) << killed.err;
    EXPECT_FALSE(fs::exists(fs::path(dir) / "machine.toml"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "disk-c.img"));

    const ProcessResult again = run_process(pcmachine, args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "made machine.toml\nmade cmos.bin\nmade printer.txt\nmade disk-c.img (copied from " + source +
                             ")\nmade disk-c.img.tracks (format unknown: no --interleave named)\n");
    EXPECT_EQ(read_file(fs::path(dir) / "disk-c.img"), data_image());
    EXPECT_FALSE(has_temporaries(dir));
    EXPECT_EQ(run_process(pcmachine, {"show", dir}).status, 0);
}

TEST(AdoptStopped, AFullDiskLeavesNothingAndSaysSo) {
    TempDir tmp;
    const std::string source = tmp.str() + "/old.img", dir = tmp.str() + "/pc";
    write_file(source, data_image());
    const std::vector<std::string> args = {"create", dir, "--drive", "c=40x4x17", "--image", "c=" + source};
    const ProcessResult full = create_limited(args, true);
    if (full.status == 0 && full.out.find("clone") != std::string::npos)
        GTEST_SKIP() << "the file system clones: no copy to stop";
    EXPECT_EQ(full.status, 78);
    EXPECT_EQ(full.err, "pcmachine: " + dir + "/disk-c.img: cannot be created: File too large\n");
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(run_process(pcmachine, args).status, 0);
}

// What a create stopped after the image was in place leaves: the same
// command finishes it, keeping the image that is a whole copy of FILE.
TEST(AdoptStopped, CreateFinishesAFolderWhoseImageIsInPlace) {
    TempDir tmp;
    const std::string source = tmp.str() + "/old.img";
    write_file(source, data_image());
    std::string other = data_image();
    other[1000] = 'x';
    struct Case {
        const char* what;
        std::string image;
        std::vector<std::string> also;  // other files a stopped create made
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {"the image alone", data_image(), {"machine.lock"}, 0,
         "made machine.toml\nmade cmos.bin\nmade printer.txt\nkept disk-c.img (already a copy of " + source +
             ")\nmade disk-c.img.tracks (format unknown: no --interleave named)\n",
         ""},
        {"the image and its store", data_image(), {"disk-c.img.tracks", "cmos.bin.new-77"}, 0,
         "made machine.toml\nmade cmos.bin\nmade printer.txt\nkept disk-c.img (already a copy of " + source + ")\n", ""},
        {"another image", other, {}, 65, "",
         "pcmachine: @/disk-c.img: there already; --image makes a new one\n"},
    };
    int n = 0;
    for (const Case& k : cases) {
        const std::string dir = tmp.str() + "/pc" + std::to_string(n++);
        const std::vector<std::string> args = {"create", dir, "--drive", "c=40x4x17", "--image", "c=" + source};
        fs::create_directory(dir);
        write_file(fs::path(dir) / "disk-c.img", k.image);
        if (std::find(k.also.begin(), k.also.end(), "disk-c.img.tracks") != k.also.end()) {
            // A store as create makes it for this image, from a run of its own.
            const std::string model = tmp.str() + "/model" + std::to_string(n);
            ASSERT_EQ(run_process(pcmachine, {"create", model, "--drive", "c=40x4x17", "--image", "c=" + source}).status, 0);
            fs::copy_file(fs::path(model) / "disk-c.img.tracks", fs::path(dir) / "disk-c.img.tracks");
        }
        for (const std::string& f : k.also)
            if (f != "disk-c.img.tracks") write_file(fs::path(dir) / f, "");
        const ProcessResult r = run_process(pcmachine, args);
        EXPECT_EQ(r.status, k.status) << k.what << r.err;
        EXPECT_EQ(r.out, k.out) << k.what;
        std::string err = k.err;
        if (size_t at = err.find('@'); at != std::string::npos) err.replace(at, 1, dir);
        EXPECT_EQ(r.err, err) << k.what;
        EXPECT_EQ(read_file(fs::path(dir) / "disk-c.img"), k.image) << k.what;
        if (k.status == 0) {
            EXPECT_FALSE(has_temporaries(dir)) << k.what;
            EXPECT_EQ(run_process(pcmachine, {"show", dir}).status, 0) << k.what;
        }
    }
}

}  // namespace
