// pcmachine on hostile and half-made folders, and what a new user asks of
// it: pipes refused at once, read-only folders shown, a create that says
// what it made or that nothing was missing, drive files checked at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// The path is worked out once, when the test program starts. It is a plain string because one test
// passes it to run_process and another pastes it into a shell command line.
const std::string tool = built_file("tools/pcmachine/pcmachine");

ProcessResult pcmachine(const std::vector<std::string>& args) { return run_process(tool, args); }

TEST(PcmachineHostile, APipeAmongTheStateFilesIsRefusedNotWaitedOn) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    for (const char* name : {"cmos.bin", "disk-c.img.tracks", "disk-c.img"}) {
        SCOPED_TRACE(name);
        const fs::path file = fs::path(dir) / name;
        const fs::path aside = fs::path(dir) / "aside";
        // The real file is moved aside, not copied over, so each round has exactly one pipe in the
        // folder and gets the untouched file back at its end. The next round's expected line then
        // names the right file.
        fs::rename(file, aside);
        // Opening a pipe for reading waits until a writer opens it, and nobody here ever does. A
        // command can only return if it looks at the kind of file before it opens it.
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        const std::vector<std::vector<std::string>> commands = {
            {"show", dir}, {"cmos", dir, "get", "10"}, {"cmos", dir, "dump"}, {"cmos", dir, "set", "10", "0"}};
        for (const auto& args : commands) {
            // With a drive's file as the pipe only show is run; the cmos commands are tried on
            // cmos.bin alone. The name is made a std::string because != on two char pointers would
            // compare addresses.
            if (std::string(name) != "cmos.bin" && args[0] == "cmos") continue;
            ProcessResult r = pcmachine(args);  // would hang before
            EXPECT_EQ(r.status, 78) << args[0];
            EXPECT_EQ(r.err, "pcmachine: " + file.string() + ": is not a file\n");
        }
        fs::remove(file);
        fs::rename(aside, file);
    }
}

// A folder on a read-only file system: a private bind mount, made read-only
// (the test runs as root here, for whom file modes do not count).
TEST(PcmachineHostile, ShowReadsAReadOnlyFolder) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    // The folder is bound onto itself so that the read-only remount covers this folder and nothing
    // else. The mounts live in the namespace that unshare -m makes and vanish with its shell, so
    // every command must repeat this prefix.
    const std::string in_ro = "mount --bind " + dir + " " + dir + " && mount -o remount,bind,ro " + dir + " " + dir;
    if (std::system(("unshare -m sh -c '" + in_ro + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no private read-only mount here";
    // Both files lie beside the folder, not in it, and so stay writable while the folder is
    // read-only.
    const std::string out = tmp.str() + "/out", err = tmp.str() + "/err";
    auto run_ro = [&](const std::string& command) {
        // The redirections bind to the last command of the && chain, so only the program's own
        // output is caught. The whole chain stands in single quotes, which means no path or
        // command given here may hold one.
        int status = std::system(("unshare -m sh -c '" + in_ro + " && " + command + " >" + out + " 2>" + err + "'").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run_ro(tool + " show " + dir), 0) << read_file(err);
    EXPECT_NE(read_file(out).find("Drive C: 615 x 4 x 17"), std::string::npos) << read_file(out);
    // diskprep, unlike show, does not start on this folder: status 78 and a single line. Only the
    // start of that line is pinned, with rfind at position 0, so whichever file it names in the
    // folder will do.
    EXPECT_EQ(run_ro(built_program("diskprep") + " --machine " + dir + " --keys 0"), 78);
    EXPECT_EQ(lines(read_file(err)).size(), 1u) << read_file(err);
    EXPECT_EQ(read_file(err).rfind("diskprep: " + dir + "/", 0), 0u) << read_file(err);
}

TEST(PcmachineCreate, SaysWhenThereWasNothingToMake) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    ProcessResult r = pcmachine({"create", dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "nothing to make: every file of " + dir + " is there\n");
    // With one file gone, the report names that file alone; the files still there are not listed
    // again.
    fs::remove(fs::path(dir) / "cmos.bin");
    r = pcmachine({"create", dir});
    EXPECT_EQ(r.out, "made cmos.bin\n");
}

TEST(PcmachineCreate, ChecksADriveFileAlreadyThereAgainstTheGeometry) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "pc";
    fs::create_directories(dir);
    write_file(dir / "disk-c.img", std::string(512, '\0'));
    ProcessResult r = pcmachine({"create", dir.string()});
    EXPECT_EQ(r.status, 78);
    // The expected size is the default drive's: 615 x 4 x 17 sectors of 512 bytes make 21411840.
    EXPECT_EQ(r.err, "pcmachine: " + (dir / "disk-c.img").string() + ": image is 512 bytes, 21411840 expected\n");
    EXPECT_EQ(listing(dir).size(), 1u) << "nothing made";

    // The same with the owner's machine.toml: refused at once, not by every later run.
    write_file(dir / "machine.toml", "[disk.c]\ncylinders = 615\nheads = 4\nsectors = 17\n");
    r = pcmachine({"create", dir.string()});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.err, "pcmachine: " + (dir / "disk-c.img").string() + ": image is 512 bytes, 21411840 expected\n");
    EXPECT_FALSE(fs::exists(dir / "cmos.bin"));
}

TEST(PcmachineCreate, FpuAndFaultOptions) {
    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    // No --fpu is given, yet the toml must say emulated: a fault belongs to the emulated
    // coprocessor, so naming one selects it, whatever the host has.
    ProcessResult r = pcmachine({"create", dir, "--fault", "busy-stuck"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string toml = read_file(fs::path(dir) / "machine.toml");
    EXPECT_NE(toml.find("kind = \"emulated\""), std::string::npos) << toml;
    EXPECT_NE(toml.find("fault = \"busy-stuck\""), std::string::npos) << toml;
    EXPECT_NE(pcmachine({"show", dir}).out.find("  coprocessor: emulated, fault busy-stuck\n"), std::string::npos);

    const std::string none = tmp.str() + "/none";
    EXPECT_EQ(pcmachine({"create", none, "--fpu", "none"}).status, 0);
    EXPECT_NE(read_file(fs::path(none) / "machine.toml").find("kind = \"none\""), std::string::npos);

    r = pcmachine({"create", tmp.str() + "/x", "--fault", "melted"});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "pcmachine: --fault melted: not a fault of the emulated 80287 (pcmachine --help lists them)\n");
    r = pcmachine({"create", tmp.str() + "/x", "--fpu", "host", "--fault", "busy-stuck"});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "pcmachine: create: --fault is a fault of the emulated 80287, not of --fpu host\n");
    // Both refusals name the same folder, so this one check covers them: options are judged before
    // anything is made.
    EXPECT_FALSE(fs::exists(tmp.path() / "x"));
}

TEST(Pcmachine, VersionAndMissingStateFiles) {
    ProcessResult r = pcmachine({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("pcmachine (pcmaint) ", 0), 0u) << r.out;

    TempDir tmp;
    const std::string dir = tmp.str() + "/pc";
    ASSERT_EQ(pcmachine({"create", dir}).status, 0);
    fs::remove(fs::path(dir) / "cmos.bin");
    r = pcmachine({"show", dir});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.err, "pcmachine: " + dir + "/cmos.bin: missing (pcmachine create " + dir + " makes the missing state files)\n");
}

}  // namespace
