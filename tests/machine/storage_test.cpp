// Device state at offsets: what a completed write leaves in the file, even
// when the program is killed right after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "machine/config.h"
#include "machine/storage.h"
#include "tests/support/files.h"

namespace {

using machine::FileStorage;
using machine::MemoryStorage;

// SIGKILL cannot be caught, so bytes still held in a buffer of the child's own would be lost with
// it. The parent finds them only if write handed them to the system before it returned.
TEST(Storage, AWriteIsInTheFileWhenTheProgramIsKilledRightAfterIt) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "state.bin";
    testsupport::write_file(file, std::string(16, '\0'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by a signal or by _exit, neither of which unwinds the stack, so the
    // destructor of its copy of dir does not run while the parent still needs the folder.
    if (child == 0) {
        FileStorage s(file);
        const std::array<uint8_t, 3> bytes = {1, 2, 3};
        // A failed write exits normally with 1, which makes WIFSIGNALED false in the parent
        // instead of passing for a kill.
        if (!s.write(5, bytes)) ::_exit(1);
        ::kill(::getpid(), SIGKILL);  // no close, no flush, no exit handlers
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. Offsets 5 to 7 changed and the size is still 16.
    EXPECT_EQ(testsupport::read_file(file), std::string("\0\0\0\0\0\1\2\3\0\0\0\0\0\0\0\0", 16));
}

TEST(Storage, FileReadsAndWritesAtOffsets) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "state.bin";
    testsupport::write_file(file, "abcdef");
    FileStorage s(file);
    EXPECT_EQ(s.size(), 6u);
    std::array<uint8_t, 2> two{};
    ASSERT_TRUE(s.read(2, two));
    EXPECT_EQ(two[0], 'c');
    std::array<uint8_t, 8> past{};
    // Eight bytes from offset 2 would need a file of 10 and this one has 6, so the read fails
    // instead of giving a short count.
    EXPECT_FALSE(s.read(2, past));  // not there whole
    const std::array<uint8_t, 1> z = {'Z'};
    ASSERT_TRUE(s.write(0, z));
    EXPECT_EQ(testsupport::read_file(file), "Zbcdef");
}

TEST(Storage, AMissingFileIsRefusedByName) {
    testsupport::TempDir dir;
    try {
        FileStorage s(dir.path() / "cmos.bin");
        FAIL() << "opened";
    } catch (const machine::LoadError& e) {
        EXPECT_EQ(e.kind, machine::LoadError::missing);
        EXPECT_EQ(e.file, dir.path() / "cmos.bin");
        EXPECT_EQ(e.fault, "missing");
    }
}

// Unlike FileStorage, which refuses a missing file when constructed, this one accepts it and
// creates it on demand.
TEST(Storage, AnAppendFileIsMadeAtTheFirstWriteAndKeepsWhatWasThere) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "printer.txt";
    machine::AppendFileStorage out(file);
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing made before a byte comes
    const std::array<uint8_t, 2> ab = {'a', 'b'};
    ASSERT_TRUE(out.write(0, ab));
    ASSERT_TRUE(out.write(0, ab));  // to the end, whatever the offset
    EXPECT_EQ(testsupport::read_file(file), "abab");
    EXPECT_EQ(out.size(), 4u);
    testsupport::write_file(dir.path() / "old.txt", "x");
    machine::AppendFileStorage old(dir.path() / "old.txt");
    // A file that already has text is extended, not truncated: "x" becomes "xab".
    ASSERT_TRUE(old.write(old.size(), ab));
    EXPECT_EQ(testsupport::read_file(dir.path() / "old.txt"), "xab");
}

TEST(Storage, MemoryGrowsToWhatIsWritten) {
    MemoryStorage m;
    const std::array<uint8_t, 2> b = {7, 8};
    // Two bytes at offset 3 of an empty store make it five long, and the gap before them is filled
    // with zeros.
    ASSERT_TRUE(m.write(3, b));
    EXPECT_EQ(m.bytes(), (std::vector<uint8_t>{0, 0, 0, 7, 8}));
    std::array<uint8_t, 3> out{};
    // From offset 4 only one of the three bytes wanted exists. From offset 2 exactly three remain
    // (0, 7, 8), so the read ending at the last byte succeeds.
    EXPECT_FALSE(m.read(4, out));
    ASSERT_TRUE(m.read(2, std::span(out).first(3)));
    EXPECT_EQ(out[1], 7);
}

}  // namespace
