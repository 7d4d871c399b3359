// pcmachine run --engine qemu|bochs: the host contract of the programs
// (snapshot lines, exit statuses, messages) from the boot diskette in the
// emulator, against the program's own run on the virtual AT.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/pcmachine/emulators/engine.h"

namespace {

using testsupport::built_file;
using testsupport::built_program;
using testsupport::ProcessResult;
using testsupport::read_file;
using testsupport::run_process;

using testsupport::installed;

class PcmachineRunBootDiskette : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string emulator = pcmachine::emulator_program(GetParam());
        if (!installed(emulator)) GTEST_SKIP() << emulator << " is not installed";
        folder_ = dir_.str() + "/pc";
        ASSERT_EQ(run_process(built_file("tools/pcmachine/pcmachine"), {"create", folder_}).status, 0);
    }
    ProcessResult engine(const std::string& program, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"run", folder_, "--engine", GetParam(), program};
        args.insert(args.end(), more.begin(), more.end());
        return run_process(built_file("tools/pcmachine/pcmachine"), args);
    }
    testsupport::TempDir dir_;
    std::string folder_;
};

TEST_P(PcmachineRunBootDiskette, CoprotestGivesTheVirtualAtsSnapshotLines) {
    const std::string ours = dir_.str() + "/ours.jsonl", theirs = dir_.str() + "/engine.jsonl";
    ProcessResult a = run_process(built_program("coprotest"),
                                  {"--machine", folder_, "--keys", "<snap>", "--screen", ours, "--", "2"});
    ProcessResult b = engine("coprotest", {"--keys", "<snap>", "--screen", theirs, "--", "2"});
    EXPECT_EQ(b.status, a.status) << b.err;
    // Equal statuses alone would also pass if both runs failed alike.
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(read_file(theirs), read_file(ours));
}

// With --keys and without --screen the final screen goes to standard
// output, as the program's own run gives it.
TEST_P(PcmachineRunBootDiskette, KeysWithoutScreenPrintTheFinalScreen) {
    ProcessResult a = run_process(built_program("coprotest"), {"--machine", folder_, "--keys", "", "--", "1"});
    ProcessResult b = engine("coprotest", {"--keys", "", "--", "1"});
    EXPECT_EQ(b.status, 0) << b.err;
    ASSERT_NE(a.out.find("Test Successful"), std::string::npos) << a.out;
    EXPECT_EQ(b.out, a.out);
}

// QEMU's registers are written from the folder through the diskette, so
// the form shows the folder's configuration.
// The emulator's clock runs where the virtual AT's stands: the seconds
// of the time item are left out of the comparison.
TEST_P(PcmachineRunBootDiskette, SetupsFormShowsTheFoldersConfiguration) {
    if (GetParam() != "qemu") GTEST_SKIP() << "Bochs's own differences are compared in tests/real_bios_setup";
    const std::string ours = dir_.str() + "/ours.jsonl", theirs = dir_.str() + "/engine.jsonl";
    const std::vector<std::string> keys = {"--keys", "<snap><Ctrl-C>", "--clock", "1990-06-01 12:00:00"};
    std::vector<std::string> a_args = {"--machine", folder_, "--screen", ours};
    a_args.insert(a_args.end(), keys.begin(), keys.end());
    ProcessResult a = run_process(built_program("setup"), a_args);
    std::vector<std::string> b_args = {"--screen", theirs};
    b_args.insert(b_args.end(), keys.begin(), keys.end());
    ProcessResult b = engine("setup", b_args);
    EXPECT_EQ(b.status, 130) << b.err;
    EXPECT_EQ(b.status, a.status);
    auto without_seconds = [](std::string jsonl) {
        // The pattern is 13 characters long, so the two digits behind it are the seconds: 12:00:07
        // becomes 12:00:ss. The replacement keeps the length, so the position stays valid for the
        // next search. An emulator clock that has reached 12:01 is not masked and fails the
        // comparison.
        for (size_t at = jsonl.find("Time = 12:00:"); at != std::string::npos; at = jsonl.find("Time = 12:00:", at + 1))
            jsonl.replace(at + 13, 2, "ss");
        return jsonl;
    };
    EXPECT_EQ(without_seconds(read_file(theirs)), without_seconds(read_file(ours)));
}

TEST_P(PcmachineRunBootDiskette, SetupsRestartEndsTheRunAsOnTheVirtualAt) {
    ProcessResult r = engine("setup", {"--keys", "<Esc>Y", "--clock", "1990-06-01 12:00:00"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "pcmachine: the machine restarted\n");
}

// setup's recording, with --write, reaches the folder's cmos.bin under
// QEMU as on the virtual AT (registers 10h-31h); without it the folder
// stays as it was. Bochs writes its CMOS into its own image, in the run's
// scratch folder: the folder's stays as it was.
TEST_P(PcmachineRunBootDiskette, SetupsRecordingWithWriteReachesTheFolderOnQemuOnly) {
    const std::string keys = "<Enter><Enter><Enter><Enter><Enter><Enter><Space><Enter><Enter><Enter><Space><Space><Esc>Y";
    const std::string ours = dir_.str() + "/ours";
    ASSERT_EQ(run_process(built_file("tools/pcmachine/pcmachine"), {"create", ours}).status, 0);
    ProcessResult a = run_process(built_program("setup"), {"--machine", ours, "--keys", keys});
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string before = read_file(folder_ + "/cmos.bin");
    const std::string recorded = read_file(ours + "/cmos.bin");
    ASSERT_NE(recorded.substr(0x10, 0x22), before.substr(0x10, 0x22));

    ProcessResult copy = engine("setup", {"--keys", keys});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(read_file(folder_ + "/cmos.bin"), before);

    ProcessResult written = engine("setup", {"--keys", keys, "--write"});
    EXPECT_EQ(written.status, 0) << written.err;
    if (GetParam() == "bochs") {
        EXPECT_EQ(written.err, "pcmachine: the machine restarted\n");
        EXPECT_EQ(read_file(folder_ + "/cmos.bin"), before);
        return;
    }
    EXPECT_EQ(written.err, "pcmachine: the machine restarted\npcmachine: cmos.bin 10h-31h as qemu left them: 2 changed (14h, 2Fh)\n");
    const std::string after = read_file(folder_ + "/cmos.bin");
    ASSERT_EQ(after.size(), 64u);
    EXPECT_EQ(after.substr(0x10, 0x22), recorded.substr(0x10, 0x22));
    EXPECT_EQ(after.substr(0, 0x10), before.substr(0, 0x10));
    EXPECT_EQ(after.substr(0x32), before.substr(0x32));
}

// A program that ends through DOS changed no register: the folder's CMOS
// stays as it was, with nothing said.
TEST_P(PcmachineRunBootDiskette, AnEndWithWriteLeavesAnUnchangedCmosAsItWas) {
    if (GetParam() != "qemu") GTEST_SKIP() << "Bochs writes its own CMOS image back (cmos import takes it)";
    const std::string before = read_file(folder_ + "/cmos.bin");
    ProcessResult r = engine("diskprep", {"--keys", "0<Enter>", "--write"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(folder_ + "/cmos.bin"), before);
}

// An unconditional format with --write: the virtual AT writes 00h into
// every data field it formats; the emulators' BIOSes take function 05h as
// done and leave every byte of the image as it was.
TEST_P(PcmachineRunBootDiskette, AnUnconditionalFormatWithWriteLeavesTheImageAsItWas) {
    const std::string pcmachine = built_file("tools/pcmachine/pcmachine");
    const std::string ours = dir_.str() + "/ours", theirs = dir_.str() + "/theirs";
    std::string image(20 * 2 * 17 * 512, '\0');
    for (size_t at = 0; at < image.size(); at += 512) image.replace(at, 7, "sector|");
    for (const std::string& d : {ours, theirs}) {
        ASSERT_EQ(run_process(pcmachine, {"create", d, "--drive", "c=20x2x17"}).status, 0);
        testsupport::write_file(d + "/disk-c.img", image);
    }
    const std::string keys = "4<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>";
    ProcessResult a =
        run_process(built_program("diskprep"), {"--machine", ours, "--keys", keys, "--screen", ours + ".jsonl"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(read_file(ours + "/disk-c.img"), std::string(image.size(), '\0'));
    ProcessResult b = run_process(pcmachine, {"run", theirs, "--engine", GetParam(), "diskprep", "--keys", keys,
                                              "--write", "--screen", theirs + ".jsonl"});
    EXPECT_EQ(b.status, 0) << b.err;
    // The same screens, the bad-track question after the format among them.
    EXPECT_EQ(read_file(theirs + ".jsonl"), read_file(ours + ".jsonl"));
    EXPECT_NE(read_file(ours + ".jsonl").find("Do you want to enter a bad track list (Y/N)?"), std::string::npos);
    EXPECT_TRUE(read_file(theirs + "/disk-c.img") == image);
}

TEST_P(PcmachineRunBootDiskette, KeysRunningOutEndWith124) {
    // The script ends after one answer, so the next read of a key finds nothing and must end the
    // run instead of hanging it.
    ProcessResult r = engine("diskprep", {"--keys", "1<Enter>"});
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(r.err, "pcmachine: no keys left while the program waited for one\n");
}

TEST_P(PcmachineRunBootDiskette, APrinterDirectiveIsRefused) {
    ProcessResult r = engine("diskprep", {"--keys", "<printer offline>0<Enter>"});
    EXPECT_EQ(r.status, 64);
}

// The last argument names each instance after its engine, so a test filter can pick /qemu or
// /bochs.
INSTANTIATE_TEST_SUITE_P(Engines, PcmachineRunBootDiskette, ::testing::Values("qemu", "bochs"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
