// The run's output file is emptied in place when the run starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/output_file.h"
#include "tests/support/files.h"

namespace {

size_t open_descriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace

// Opened through a symbolic link, with a second name: the file itself is
// emptied (both names see it), the link stays a link, and no descriptor
// is left behind.
TEST(OutputFile, StartEmptiesTheFileInPlace) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "trace.jsonl";
    const auto other_name = dir.path() / "other-name.jsonl";
    const auto link = dir.path() / "link.jsonl";
    testsupport::write_file(file, std::string(100000, 'x') + "\n");
    std::filesystem::create_hard_link(file, other_name);
    std::filesystem::create_symlink(file, link);

    host::OutputFile out;
    ASSERT_TRUE(out.open(link.string()));
    EXPECT_EQ(testsupport::read_file(file).size(), 100001u);  // open alone changes nothing
    const size_t before = open_descriptors();
    out.start();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(testsupport::read_file(other_name), "");
    out.stream() << "{\"dev\":\"dos\",\"ah\":8}\n";
    out.stream().flush();
    EXPECT_EQ(testsupport::read_file(other_name), "{\"dev\":\"dos\",\"ah\":8}\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}
