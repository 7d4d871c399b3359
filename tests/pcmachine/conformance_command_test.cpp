// pcmachine conformance as its users run it on the virtual AT: the report
// in its three forms, --expect against a kept report, and the errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace testsupport;

ProcessResult pcmachine(const std::vector<std::string>& args) {
    return run_process(built_file("tools/pcmachine/pcmachine"), args);
}

TEST(PcmachineConformance, TheTextReportIsTheAtsAnswerAProbeAline) {
    const ProcessResult r = pcmachine({"conformance"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress without a terminal
    const std::vector<std::string> got = lines(r.out);
    ASSERT_GE(got.size(), 10u);
    EXPECT_EQ(got[0], "probe                 the AT");
    EXPECT_EQ(got[1], "system.model          v=FC");
    // The scratch PC: the default drive C of 615 cylinders, a drive D of 1024.
    EXPECT_EQ(got[7], "int13.08.drive-80h    ah=00 cf=0 cx=6591 dx=0302");
    EXPECT_EQ(got[8], "int13.08.drive-81h    ah=00 cf=0 cx=FED1 dx=0102");
    EXPECT_EQ(got.back(), "system.restart        end=restart");
}

TEST(PcmachineConformance, AFolderGivenIsProbedAndLeftAsItWas) {
    MachineOptions o;
    o.model = 0xFE;
    o.c = DriveOptions{};
    TempMachine m(o);
    const auto before = listing(m.dir());
    const std::string image = read_file(m.dir() / "disk-c.img");
    const ProcessResult r = pcmachine({"conformance", m.dir().string(), "--format", "markdown"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> got = lines(r.out);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "| probe | the AT |");
    EXPECT_EQ(got[1], "|---|---|");
    EXPECT_EQ(got[2], "| system.model | v=FE |");
    EXPECT_EQ(listing(m.dir()), before);
    EXPECT_EQ(read_file(m.dir() / "disk-c.img"), image);
}

TEST(PcmachineConformance, AKeptReportIsExpectedAndEachChangedAnswerNamed) {
    TempDir tmp;
    const std::string kept = tmp.str() + "/kept.json";
    ProcessResult r = pcmachine({"conformance", "--format", "json", "--output", kept});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string json = read_file(kept);
    ASSERT_NE(json.find("{\"probe\":\"system.model\",\"at\":\"v=FC\",\"engines\":{}}"), std::string::npos) << json;

    r = pcmachine({"conformance", "--expect", kept, "--output", tmp.str() + "/now.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // A kept answer that is not today's: the probe is named, status 1; the
    // file's text is shown escaped.
    json.replace(json.find("\"at\":\"v=FC\""), 11, "\"at\":\"v=\\u001b\"");
    write_file(kept, json);
    r = pcmachine({"conformance", "--expect", kept, "--output", tmp.str() + "/now.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pcmachine: changed: system.model on the AT: was \"v=\\x1B\", now \"v=FC\"\n");
}

TEST(PcmachineConformance, WrongRequestsAreRefusedBeforeAnyRun) {
    TempDir tmp;
    write_file(tmp.path() / "not.json", "{\"engines\":");
    const std::string hint = "\n";  // no help hint: the line says what is wrong
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"conformance", "--engine", "vice"}, 64, "pcmachine: unknown engine 'vice' (qemu, bochs, dosbox or all)" + hint},
        {{"conformance", "--format", "html"}, 64, "pcmachine: --format wants text, markdown or json, not 'html'" + hint},
        {{"conformance", "--output"}, 64, "pcmachine: option --output needs a value" + hint},
        {{"conformance", "a", "b"}, 64, "pcmachine: unexpected word 'b'" + hint},
        {{"conformance", "--expect", tmp.str() + "/none.json"}, 66,
         "pcmachine: " + tmp.str() + "/none.json: cannot read the report to expect\n"},
        {{"conformance", "--expect", tmp.str()}, 65,
         "pcmachine: " + tmp.str() + ": not a conformance report (not a file, or larger than 16 MB)\n"},
        {{"conformance", "--expect", tmp.str() + "/not.json"}, 65,
         "pcmachine: " + tmp.str() + "/not.json: not a conformance report in JSON (a value expected at byte 11)\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = pcmachine(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // A folder that does not load: its one line, status 78.
    const ProcessResult r = pcmachine({"conformance", tmp.str() + "/nowhere"});
    EXPECT_EQ(r.status, 78);
    EXPECT_EQ(r.out, "");
}

TEST(PcmachineConformance, AnEngineNotInstalledIsNamed) {
    const std::map<std::string, std::optional<std::string>> no_emulators{{"PATH", "/nonexistent"}};
    ProcessResult r = run_process(built_file("tools/pcmachine/pcmachine"), {"conformance", "--engine", "bochs"}, "",
                                  no_emulators);
    EXPECT_EQ(r.status, 69);
    EXPECT_EQ(r.err, "pcmachine: bochs is not installed\n");
    EXPECT_EQ(r.out, "");
    // With all: the engines there are, a note for each other.
    r = run_process(built_file("tools/pcmachine/pcmachine"), {"conformance", "--engine", "all"}, "", no_emulators);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "pcmachine: qemu-system-i386 is not installed: no qemu column\n"
              "pcmachine: bochs is not installed: no bochs column\n"
              "pcmachine: dosbox is not installed: no dosbox column\n");
    EXPECT_EQ(lines(r.out).at(0), "probe                 the AT");
}

}  // namespace

namespace {

// Its scratch folder holds a copy of the folder for each engine: one left
// by a killed run (its owner file locked by nobody) goes at the next run,
// one whose owner still lives stays, and so does the run's own.
TEST(PcmachineConformance, TheScratchFolderOfAKilledRunGoesAtTheNext) {
    testsupport::TempDir tmp;
    const std::filesystem::path left = tmp.path() / "pcmachine-conformance-left", alive = tmp.path() / "pcmachine-conformance-alive";
    for (const auto& dir : {left, alive}) {
        std::filesystem::create_directories(dir / "machine");
        testsupport::write_file(dir / ".owner", "");
    }
    const int held = ::open((alive / ".owner").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const ProcessResult r = run_process(built_file("tools/pcmachine/pcmachine"), {"conformance"}, "", {{"TMPDIR", tmp.str()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(alive));
    ::close(held);
    std::filesystem::remove_all(alive);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
