// The state files' opening rules: temporaries no planted name redirects,
// nothing opened that could wait, the names kept for temporaries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "machine/config.h"
#include "machine/state_file.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;

// The link is planted under the very name create_temporary is given, so an open that followed it
// would write over the file in the other folder. The link itself has to go: its target keeps its
// text and the name ends as a regular file.
TEST(StateFile, ATemporaryIsMadeAfreshWhateverWasPlantedAtItsName) {
    TempDir dir, outside;
    testsupport::write_file(outside.path() / "target", "precious");
    const fs::path temp = machine::temporary_name(dir.path() / "cmos.bin");
    // The process ID follows ".new-", so process 12 would use cmos.bin.new-12, in the same folder
    // as the file.
    EXPECT_EQ(temp, dir.path() / ("cmos.bin.new-" + std::to_string(::getpid())));
    fs::create_symlink(outside.path() / "target", temp);
    int fd = machine::create_temporary(temp);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(read_file(outside.path() / "target"), "precious");
    // symlink_status looks at the name itself; plain status would follow a link still there and
    // report its target as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp)));
    EXPECT_EQ(read_file(temp), "new");
}

// A read-only open of a pipe with no writer normally blocks, so a lost check would show here as a
// hang. Both flags matter for the folder too: the system refuses to open one for writing but
// allows it read-only, where the file type must be checked.
TEST(StateFile, APipeOrAFolderIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "cmos.bin").c_str(), 0644), 0);
    fs::create_directory(dir.path() / "disk-c.img");
    for (const char* name : {"cmos.bin", "disk-c.img"})
        for (int flags : {O_RDONLY, O_RDWR}) {
            try {
                machine::open_state_file(dir.path() / name, flags);
                ADD_FAILURE() << name << " opened";
            } catch (const machine::LoadError& e) {
                EXPECT_EQ(e.kind, machine::LoadError::damaged);
                EXPECT_EQ(e.file, dir.path() / name);
                EXPECT_EQ(e.fault, "is not a file");
            }
        }
    try {
        machine::open_state_file(dir.path() / "none", O_RDONLY);
        ADD_FAILURE();
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.kind, machine::LoadError::missing);
        EXPECT_EQ(e.file, dir.path() / "none");
        EXPECT_EQ(e.fault, "missing");
    }
}

// A temporary's name ends in ".new", or in ".new-" and digits, with something before it. Only the
// ending counts: a.new-1.tracks.new-2 passes by its last part, while x.new-3.img fails.
TEST(StateFile, TemporaryNames) {
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {"clock-offset.new", true}, {"cmos.bin.new-12", true}, {"a.new-1.tracks.new-2", true},
        {"x.new-3.img", false},     {".new", false},           {"news.txt", false},
        {"c.new-x", false},         {"c.new-", false},         {"disk-c.img", false},
    };
    for (const Case& c : cases) EXPECT_EQ(machine::is_temporary_name(c.name), c.temporary) << c.name;
    const fs::path cmos = "/m/cmos.bin";
    // Folder and whole file name must both match: cmos.bin.tracks.new-7 is the temporary of
    // cmos.bin.tracks, not of cmos.bin.
    EXPECT_TRUE(machine::is_temporary_of(cmos, "/m/cmos.bin.new-7"));
    EXPECT_TRUE(machine::is_temporary_of(cmos, "/m/cmos.bin.new"));
    EXPECT_FALSE(machine::is_temporary_of(cmos, "/m/cmos.bin.tracks.new-7"));
    EXPECT_FALSE(machine::is_temporary_of(cmos, "/n/cmos.bin.new-7"));
    EXPECT_FALSE(machine::is_temporary_of(cmos, "/m/cmos.bin"));
}

}  // namespace
