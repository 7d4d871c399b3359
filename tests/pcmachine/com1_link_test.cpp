// The COM1 link's ways of giving up on an emulator, each saying what
// happened: the line went silent, the emulator ended, the run passed its
// limit.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tools/pcmachine/emulators/com1_link.h"

namespace {

using namespace pcmachine;
using namespace std::chrono_literals;

TEST(BootLink, GivesUpSayingWhatHappened) {
    const struct {
        const char* what;
        const char* script;  // the emulator, COM1 on its standard input and output
        std::chrono::milliseconds run_limit;
        const char* message;
        bool ended;
    } cases[] = {
        {"silent", "exec sleep 60", 60s, "the emulator's COM1 went silent for 300 ms and the run was ended", false},
        {"ended", "exit 0", 60s, "the emulator ended", true},
        {"ended after a line", "printf 'KEY\\n'; exit 0", 60s, "the emulator ended", true},
        {"a flood of probes", "while :; do printf '\\005\\005\\005\\005'; done", 500ms,
         "the run passed its limit of 500 ms and was ended", false},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        BootLink link(std::vector<std::string>{"/bin/sh", "-c", c.script}, dir.path() / "log");
        link.set_run_limit(std::chrono::steady_clock::now() + c.run_limit, c.run_limit == 500ms ? "500 ms" : "");
        try {
            for (;;)
                if (link.next(300ms).kind == BootEvent::Kind::probe) link.acknowledge();
        } catch (const BootLinkError& e) {
            EXPECT_EQ(e.message, c.message) << c.what;
            EXPECT_EQ(e.emulator_ended, c.ended) << c.what;
        }
    }
}

}  // namespace
