// The probe program on the virtual AT, in-process: the reference row of
// pcmachine conformance, held to what the programs rely on.
#include <gtest/gtest.h>

#include "tests/support/dos_console_answers.h"
#include "tests/support/files.h"
#include "tests/support/temp_machine.h"
#include "tools/pcmachine/conformance/runs.h"

namespace {

using namespace pcmachine::conformance;
using testsupport::DriveOptions;
using testsupport::MachineOptions;
using testsupport::TempMachine;

const std::chrono::sys_seconds clock_at =
    std::chrono::sys_days{std::chrono::year{1990} / 5 / 4} + std::chrono::hours{10};

DriveOptions drive(uint16_t cylinders, uint8_t heads) {
    DriveOptions d;
    d.cylinders = cylinders;
    d.heads = heads;
    d.sectors = 17;
    return d;
}

Answers probe_on(const MachineOptions& options) {
    TempMachine m(options);
    testsupport::TempDir scratch;
    return run_on_at(m.dir(), clock_at, scratch.path());
}

TEST(ConformanceAt, EveryProbeOfTheCatalogueAnswers) {
    const Answers a = probe_on({});
    for (const probe::Entry& e : probe::catalogue)
        if (e.name) {
            EXPECT_TRUE(a.count(e.name)) << e.name;
        }
}

TEST(ConformanceAt, TheAnswersAreWhatTheProgramsRelyOn) {
    MachineOptions o;
    o.c = drive(306, 4);
    o.d = drive(1024, 2);
    o.fpu = machine::FpuKind::none;
    const Answers a = probe_on(o);
    const testsupport::ProbeAnswer expected[] = {
        {"system.model", "v=FC"},
        {"system.rom-byte", "v=32"},
        // 08h: the highest cylinder is the count less 2, heads less 1, the drives.
        {"int13.08.drive-80h", "ah=00 cf=0 cx=3051 dx=0302"},
        {"int13.08.drive-81h", "ah=00 cf=0 cx=FED1 dx=0102"},
        {"int13.02.past-last", "ah=40 cf=1"},
        // A sector whose ID has the bad flag reads 0Ah; the others read.
        {"int13.05.bad-flag", "ah=00 read=0A next=00 again=00"},
        {"int13.11.recalibrate", "ah=00 cf=0"},
        {"int1A.04.date", "cf=0 cx=1990 dx=0504"},
        {"int1A.03.set-time", "cf=0 time=as-set"},
        {"int1A.05.set-date", "cf=0 date=as-set"},
        // The century follows the date set; the configuration is the folder's.
        {"cmos.30-3F", "v=80011900000000000000000000000000"},
        {"cmos.bit-7", "high=written plain=written"},
        // No coprocessor: every store of a word reads FFFFh.
        {"fpu.words", "sw=FFFF cw=FFFF present=no"},
        {"int17.00.byte", "ah=90"},
        {"int16.00.read", "ax=1E61"},
        {"int10.09.write", "cursor=1600 c2=1E51 c3=0720"},
    };
    testsupport::expect_answers(a, expected);
    testsupport::expect_answers(a, testsupport::dos_console_answers);
}

TEST(ConformanceAt, OnAnXtAMissingDriveStillGivesTheCountOfDrives) {
    MachineOptions o;
    o.model = 0xFE;
    o.c = drive(615, 4);
    const Answers a = probe_on(o);
    EXPECT_EQ(a.at("system.model"), "v=FE");
    EXPECT_EQ(a.at("int13.08.drive-80h"), "ah=00 cf=0 cx=6591 dx=0301");
    // diskprep on model FEh tells drive D missing by the count in DL.
    EXPECT_EQ(a.at("int13.08.drive-81h"), "ah=07 cf=1 cx=0000 dx=0001");
}

TEST(ConformanceAt, TheFolderIsLeftAsItWas) {
    TempMachine m;
    const auto before = testsupport::listing(m.dir());
    const std::string image = testsupport::read_file(m.dir() / "disk-c.img");
    testsupport::TempDir scratch;
    run_on_at(m.dir(), clock_at, scratch.path());
    EXPECT_EQ(testsupport::listing(m.dir()), before);
    EXPECT_EQ(testsupport::read_file(m.dir() / "disk-c.img"), image);
}

}  // namespace
