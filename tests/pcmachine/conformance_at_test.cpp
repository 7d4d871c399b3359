// The probe program on the virtual AT, in-process: the reference row of
// pcmachine conformance, held to what the programs rely on.
#include <gtest/gtest.h>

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
    const std::pair<const char*, const char*> expected[] = {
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
        // DOS output keeps the cell's attribute.
        {"int21.02.output", "al=58 cursor=1601 cell=1E58"},
        // TAB, Backspace, CR, and the wrap after column 79.
        {"int21.02.controls", "tab=1608 bs=1604 cr=1600 wrap=1700 cell=0757"},
        {"int21.01.echo", "al=61 cursor=1601 cell=0761"},
        {"int21.07.no-echo", "al=62 cursor=1600"},
        // An extended key: 00h, 0Bh sees the scan code owed, then the code.
        {"int21.08.extended", "al=00 status=FF then=3B"},
        {"int21.0B.none", "al=00"},
        // 0Ah: Backspace rubs out, Enter is stored as CR after the count
        // and echoed as CR alone; Esc empties the line on a fresh row; a
        // capacity of 3 takes 2 characters.
        {"int21.0A.backspace", "n=03 text=616264 after=0D cursor=1600"},
        {"int21.0A.esc", "n=01 text=78 after=0D cursor=1700"},
        {"int21.0A.full", "n=02 text=6162 after=0D cursor=1600"},
        {"int21.0C.08", "al=63"},
        {"int21.0C.0A", "n=02 text=6869 after=0D cursor=1600"},
        // A line feed on the bottom row scrolls the whole screen.
        {"int21.02.scroll", "cursor=1800 above=1E53 new=1E20"},
        {"int21.0A.ctrl-c", "end=break row=ab^C"},
        {"int21.0A.ctrl-break", "end=break row=ab^C"},
        {"int21.08.ctrl-break", "end=break row=08h:^C"},
        {"int21.4C.exit", "end=exit-42"},
        {"system.restart", "end=restart"},
    };
    for (const auto& [probe, answer] : expected) {
        const auto it = a.find(probe);
        ASSERT_NE(it, a.end()) << probe;
        EXPECT_EQ(it->second, answer) << probe;
    }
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
