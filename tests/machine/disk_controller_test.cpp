/*
 * Checks the machine's hard disk functions under AT and XT rules by loading registers through
 * `rig.call` and comparing the status, registers, buffer, trace lines and disk files that result.
 * Its arguments are function, AL, cylinder, sector, head, then an optional buffer and a drive
 * number that defaults to 80h. Test data goes in with `fill_sector` and comes back through 02h
 * reads or `sector_bytes`, while track IDs are inspected on the drive object. Order matters in the
 * setups: a format overwrites sector data, so fills that must survive come after it, and
 * `rig.start()` begins a new run over the same files, with the attempt counts of the defects
 * starting again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <vector>

#include "machine/disk_format.h"
#include "tests/machine/disk_rig.h"

using disktest::DiskRig;
using disktest::drive;
using machine::DefectOp;
using machine::DefectSpec;

namespace {

// Model bytes that select the controller's behaviour. The same request can end differently: an
// unformatted track reads as 04h on the AT and 40h on the XT.
constexpr uint8_t at = 0xFC, xt = 0xFE;

// The default 0xEE differs from the bytes the read tests put on disk, so a sector slot still
// holding it was not written by the read.
std::vector<uint8_t> buffer(int sectors, uint8_t byte = 0xEE) { return std::vector<uint8_t>(size_t(sectors) * 512, byte); }

// Builds the 512-byte table that the AT's 05h takes: a flag byte and a number byte per sector in
// physical order, the rest zero. For 17 sectors at interleave 2 it begins 0,1, 0,10, 0,2 and uses
// 34 bytes. A flag of 0x80 marks each listed sector bad.
std::array<uint8_t, 512> interleave_table(int sectors, int v, uint8_t flag = 0) {
    machine::TrackRecord t = machine::interleaved_track(sectors, v, flag);
    std::array<uint8_t, 512> b{};
    for (int i = 0; i < sectors; ++i) {
        b[2 * i] = t.ids[i].flag;
        b[2 * i + 1] = t.ids[i].number;
    }
    return b;
}

// Gives the sector numbers in physical order, limited to the `count` IDs in use. Flags are
// dropped, so two tracks that differ only in bad marks compare equal here.
std::vector<int> numbers(const machine::TrackRecord& t) {
    std::vector<int> v;
    for (int i = 0; i < t.count; ++i) v.push_back(t.ids[i].number);
    return v;
}

}  // namespace

// ---- 08h -------------------------------------------------------------------

TEST(DiskParameters, ReportTheHighestCylinderLessTheDiagnosticOneOnBothModels) {
    // With 615 cylinders the last is 614, and one less gives 613 = 265h. The low byte 65h goes to
    // CH and the top bits, 2, go to bits 6 and 7 of CL as 80h. DH is the highest head, 4 - 1, and
    // DL the number of drives.
    for (uint8_t model : {at, xt}) {
        DiskRig rig(model, drive(615, 4, 17, 3));
        auto r = rig.call(0x08, 0, 0, 0, 0);
        EXPECT_FALSE(r.cf);
        EXPECT_EQ(r.ah, 0);
        EXPECT_EQ(r.ch, 0x65);  // 613 = 265h
        EXPECT_EQ(r.cl, 0x80 | 17);
        EXPECT_EQ(r.dh, 3);
        EXPECT_EQ(r.dl, 1);
    }
}

TEST(DiskParameters, CountBothDrivesAndPackCylinderBitsEightAndNine) {
    // The first drive needs all ten cylinder bits: 1022 = 3FEh puts FEh in CH and C0h in CL. The
    // second is the smallest that still leaves a cylinder to report, 2 - 2 = 0. DL counts both
    // drives whichever one is asked about.
    DiskRig rig(at, drive(1024, 16, 63, 1), drive(2, 1, 1, 1));
    auto r = rig.call(0x08, 0, 0, 0, 0);
    EXPECT_EQ(r.ch, 0xFE);  // 1022 = 3FEh
    EXPECT_EQ(r.cl, 0xC0 | 63);
    EXPECT_EQ(r.dh, 15);
    EXPECT_EQ(r.dl, 2);
    r = rig.call(0x08, 0, 0, 0, 0, {}, 0x81);
    EXPECT_EQ(r.cx(), 0x0001);  // highest cylinder 0, one sector
    EXPECT_EQ(r.dh, 0);
}

// A folder may give the highest cylinder 08h reports, as BIOSes that count
// cylinders - 1 report it; the sector bits and heads stay the drive's.
TEST(DiskParameters, ReportTheHighestCylinderTheFolderGives) {
    // Each pair is the highest cylinder given and the CX expected. 1023 = 3FFh becomes CH FFh and
    // CL C0h | 11h = D1h, while 255 has no upper bits and leaves CL at 11h, the 17 sectors.
    // Without the override this 1024-cylinder drive would report 1022.
    const std::pair<uint16_t, uint16_t> cases[] = {{1023, 0xFFD1}, {1022, 0xFED1}, {255, 0xFF11}, {0, 0x0011}};
    for (auto [highest, cx] : cases) {
        disktest::DriveSetup d = drive(1024, 2, 17, 3);
        d.highest_cylinder = highest;
        DiskRig rig(at, d);
        auto r = rig.call(0x08, 0, 0, 0, 0);
        EXPECT_FALSE(r.cf) << highest;
        EXPECT_EQ(r.cx(), cx) << highest;
        EXPECT_EQ(r.dh, 1) << highest;
    }
}

TEST(DiskParameters, AnAbsentDriveFailsButStillGivesTheNumberOfDrives) {
    for (uint8_t model : {at, xt}) {
        DiskRig rig(model);
        // Cylinder 100, sector 1 and head 2 are loaded so that the zeros expected in CX and DH
        // show the registers being cleared, not merely left alone.
        auto r = rig.call(0x08, 0, 100, 1, 2, {}, 0x81);
        EXPECT_TRUE(r.cf);
        EXPECT_EQ(r.ah, 0x07);
        EXPECT_EQ(r.cx(), 0);
        EXPECT_EQ(r.dh, 0);
        EXPECT_EQ(r.dl, 1);
    }
}

// ---- 02h read results --------------------------------------------------------

struct ReadCase {
    const char* what;
    uint8_t model;
    // The sector count asked for, which may exceed both the track and the buffer.
    uint8_t al;
    uint16_t cylinder;
    uint8_t sector;
    uint8_t head;
    // Size of the buffer handed over, in sectors of 512 bytes; a value below `al` makes the
    // request fail with 09h.
    int buffer_sectors;
    uint8_t status;
    int sectors_read;  // sectors that land in the buffer
    // Kept last with a default, so that the rows for drive 80h can leave it out.
    uint8_t drive = 0x80;
};

class DiskReadResults : public ::testing::TestWithParam<ReadCase> {};

// Drive C: 10 x 4 x 17 at interleave 3; track 1/1 formatted with sector 5
// flagged bad; track 2/2 marked bad as a whole (XT) or flagged (AT mark);
// track 3/0 left unformatted; sector n of the track read holds n.
TEST_P(DiskReadResults, GiveTheStatusAndStopAtTheFirstFailingSector) {
    const ReadCase& c = GetParam();
    DiskRig rig(c.model, drive(10, 4, 17, 3, {{2, 2}}));
    // Prepare: sector data, the flagged sector, the unformatted track.
    if (c.model == at) {
        // Only the AT takes its IDs from a table, so the flagged sector 5 is made there alone.
        // This format has to precede the fills below, because it clears the track's data.
        auto t = interleave_table(17, 3);
        for (int i = 0; i < 17; ++i)
            if (t[2 * i + 1] == 5) t[2 * i] = 0x80;
        ASSERT_FALSE(rig.call(0x05, 0x11, 1, 1, 1, t).cf);
    }
    // Fills the track that the case reads, with each sector holding its own number. A cylinder or
    // head beyond the disk is replaced by 0, so cylinder 1023 fills cylinder 0 and the setup stays
    // inside the image.
    for (uint8_t n = 1; n <= 17; ++n) rig.fill_sector(c.cylinder < 10 ? c.cylinder : 0, c.head < 4 ? c.head : 0, n, char(n));
    {
        // An unformatted track: the store record written as a fresh store holds it.
        machine::DriveSpec s = rig.drive_spec();
        std::string store = disktest::read_file(s.track_store);
        // Records are 128 bytes each after a 128-byte header, ordered by cylinder and then head.
        // Track 3/0 is number 3 * 4 + 0 = 12, so its record starts at 128 + 1536 = 1664.
        size_t rec = 128 + (3 * 4 + 0) * 128;
        std::fill(store.begin() + long(rec), store.begin() + long(rec + 128), '\0');
        disktest::write_file(s.track_store, store);
        // The store was edited directly in its file, so a new run is needed for the machine to
        // load the emptied record.
        rig.start();
    }
    auto buf = buffer(c.buffer_sectors);
    auto r = rig.call(0x02, c.al, c.cylinder, c.sector, c.head, buf, c.drive);
    EXPECT_EQ(r.ah, c.status) << c.what;
    EXPECT_EQ(r.cf, c.status != 0) << c.what;
    // Apart from AH and carry, the registers come back as loaded, even after a failure: AL keeps
    // the count asked for, not the count read.
    EXPECT_EQ(r.al, c.al) << c.what;
    EXPECT_EQ(r.ch, uint8_t(c.cylinder)) << c.what;
    // Cylinder bits 8 and 9 sit in bits 6 and 7 of CL. For cylinder 1023 and sector 1, 1023 >> 2 =
    // 255, masked to C0h, gives C1h.
    EXPECT_EQ(r.cl, uint8_t((c.cylinder >> 2 & 0xC0) | c.sector)) << c.what;
    EXPECT_EQ(r.dh, c.head) << c.what;
    EXPECT_EQ(r.dl, c.drive) << c.what;
    // Checks the first and last byte of each slot. Slot s must hold sector number `c.sector + s`
    // up to the failing one; from there on the 0xEE fill must remain, which also catches a read
    // that delivers the failing sector.
    for (int s = 0; s < c.buffer_sectors; ++s) {
        uint8_t want = s < c.sectors_read ? uint8_t(c.sector + s) : 0xEE;
        EXPECT_EQ(buf[size_t(s) * 512], want) << c.what << " sector " << s;
        EXPECT_EQ(buf[size_t(s) * 512 + 511], want) << c.what << " sector " << s;
    }
}

// Limits are tried at the first value outside them: cylinder 10 of 10, head 4 of 4, sector 18 of
// 17. A failing sector still lets the ones before it through, but a buffer that is too small stops
// the request before anything lands, even the 16 sectors that would have fitted. Track 2/2 shows
// the models' difference in marking: 0Ah for flagged IDs on the AT, 0Bh for a track marked bad on
// the XT.
INSTANTIATE_TEST_SUITE_P(
    BothControllers, DiskReadResults,
    ::testing::Values(
        ReadCase{"AT whole track", at, 17, 0, 1, 0, 17, 0x00, 17},
        ReadCase{"XT whole track", xt, 17, 0, 1, 0, 17, 0x00, 17},
        ReadCase{"AT from sector 3", at, 4, 9, 3, 3, 4, 0x00, 4},
        ReadCase{"AT flagged sector 5", at, 17, 1, 1, 1, 17, 0x0A, 4},
        ReadCase{"AT flagged by the drive's mark", at, 1, 2, 1, 2, 1, 0x0A, 0},
        ReadCase{"XT marked bad whole", xt, 17, 2, 1, 2, 17, 0x0B, 0},
        ReadCase{"AT past the last sector", at, 18, 0, 1, 0, 18, 0x04, 17},
        ReadCase{"XT past the last sector", xt, 18, 0, 1, 0, 18, 0x04, 17},
        ReadCase{"AT sector 0", at, 1, 0, 0, 0, 1, 0x04, 0},
        ReadCase{"AT unformatted", at, 17, 3, 1, 0, 17, 0x04, 0},
        ReadCase{"XT unformatted", xt, 17, 3, 1, 0, 17, 0x40, 0},
        ReadCase{"AT cylinder beyond the disk", at, 1, 10, 1, 0, 1, 0x40, 0},
        ReadCase{"XT cylinder beyond the disk", xt, 1, 1023, 1, 0, 1, 0x40, 0},
        ReadCase{"AT head beyond the disk", at, 1, 0, 1, 4, 1, 0x40, 0},
        ReadCase{"XT head beyond the disk", xt, 1, 0, 1, 15, 1, 0x40, 0},
        ReadCase{"AT no sectors", at, 0, 0, 1, 0, 1, 0x01, 0},
        ReadCase{"XT no sectors", xt, 0, 0, 1, 0, 1, 0x01, 0},
        ReadCase{"AT buffer too small", at, 17, 0, 1, 0, 16, 0x09, 0},
        ReadCase{"XT buffer too small", xt, 2, 0, 1, 0, 1, 0x09, 0},
        ReadCase{"AT absent drive", at, 1, 0, 1, 0, 1, 0x80, 0, 0x81},
        ReadCase{"XT absent drive", xt, 1, 0, 1, 0, 1, 0x80, 0, 0x81},
        ReadCase{"AT diskette number", at, 1, 0, 1, 0, 1, 0x80, 0, 0x00}));

TEST(DiskRead, FindsSectorsByTheirIdsWhateverTheirPlaceOnTheTrack) {
    DiskRig rig(at, drive(4, 2, 17, 1));
    // IDs 1 to 16 only: sector 17 is missing from the track.
    std::array<uint8_t, 512> t{};
    // Numbers run downwards from 16 to 1, so a lookup by position instead of by ID would deliver
    // the wrong sector.
    for (int i = 0; i < 16; ++i) t[2 * i + 1] = uint8_t(16 - i);
    t[2 * 16 + 1] = 16;  // a duplicate in place of 17
    ASSERT_FALSE(rig.call(0x05, 0x11, 1, 1, 0, t).cf);
    rig.fill_sector(1, 0, 16, 'x');
    auto buf = buffer(2);
    // Sector 16 is found and delivered, then 17 has no ID, so the call ends with 04h after one
    // good sector.
    auto r = rig.call(0x02, 2, 1, 16, 0, buf);
    EXPECT_EQ(r.ah, 0x04);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(buf[512], 0xEE);
}

// Reads in turn of tracks with other IDs, and of a track before and after
// it is formatted again: each read goes by the IDs the track holds then.
TEST(DiskRead, EachReadGoesByTheIdsTheTrackHoldsThen) {
    DiskRig rig(at, drive(4, 2, 17, 1));
    // Reads all 17 sectors and returns the status with the number of leading slots no longer
    // holding 0xEE, which is how many sectors arrived.
    auto whole = [&](uint16_t cylinder, uint8_t head) {
        auto buf = buffer(17);
        auto r = rig.call(0x02, 17, cylinder, 1, head, buf);
        int good = 0;
        while (good < 17 && buf[size_t(good) * 512] != 0xEE) ++good;
        return std::make_pair(int(r.ah), good);
    };
    EXPECT_EQ(whole(1, 0), std::make_pair(0x00, 17));
    std::array<uint8_t, 512> gap{};  // sector 9 missing, 8 twice
    // Position 8 gets number 8 in place of 9, giving 1 to 8, 8, 10 to 17. A read from sector 1
    // therefore delivers eight sectors and fails on the ninth.
    for (int i = 0; i < 17; ++i) gap[2 * i + 1] = uint8_t(i == 8 ? 8 : i + 1);
    ASSERT_FALSE(rig.call(0x05, 0x11, 1, 1, 0, gap).cf);
    EXPECT_EQ(whole(1, 0), std::make_pair(0x04, 8));
    EXPECT_EQ(whole(1, 1), std::make_pair(0x00, 17));  // its neighbour keeps its own IDs
    // Read again after the neighbouring track, so IDs remembered from head 1 would show up as a
    // wrong result here.
    EXPECT_EQ(whole(1, 0), std::make_pair(0x04, 8));
    auto flagged = interleave_table(17, 1);
    // At interleave 1 position 4 holds sector 5, and its flag is the even byte of the pair, byte
    // 8. Four sectors precede it.
    flagged[2 * 4] = 0x80;  // sector 5
    ASSERT_FALSE(rig.call(0x05, 0x11, 1, 1, 0, flagged).cf);
    EXPECT_EQ(whole(1, 0), std::make_pair(0x0A, 4));
    auto plain = interleave_table(17, 1);
    ASSERT_FALSE(rig.call(0x05, 0x11, 1, 1, 0, plain).cf);
    EXPECT_EQ(whole(1, 0), std::make_pair(0x00, 17));
}

TEST(DiskRead, TraceLineCarriesTheRegistersTheCallerLoaded) {
    DiskRig rig(at, drive(300, 4, 17, 3));
    auto buf = buffer(17);
    // Taking the trace empties it, so the comparison below sees only the two calls that follow.
    rig.take_trace();
    // Cylinder 256 loads CH 0 and CL 40h | 1, so CX is 41h = 65; head 2 on drive 80h makes DX 280h
    // = 640. In the next call cylinder 300 = 12Ch gives CX 2C41h = 11329 and is the first one past
    // the end, hence status 64 = 40h.
    rig.call(0x02, 17, 256, 1, 2, buf);
    rig.call(0x02, 1, 300, 1, 0, buf);
    EXPECT_EQ(rig.take_trace(),
              "{\"dev\":\"disk\",\"ah\":2,\"al\":17,\"cx\":65,\"dx\":640,\"cf\":0,\"status\":0}\n"
              "{\"dev\":\"disk\",\"ah\":2,\"al\":1,\"cx\":11329,\"dx\":128,\"cf\":1,\"status\":64}\n");
}

// 08h answers in CX and DX: the line keeps the drive asked for, and the
// answer stands under "ret", for a drive that is there and one that is not.
TEST(DiskParameters, TraceKeepsTheDriveAskedForAndTheAnswerUnderRet) {
    DiskRig rig(at, drive(615, 4, 17, 3));
    rig.take_trace();
    // The answer's CX 26001 is 6591h, cylinder 613 and 17 sectors packed, and DX 769 is 0301h,
    // highest head 3 and one drive. The outer "dx" stays 128, the drive asked for.
    rig.call(0x08, 0, 0, 0, 0);
    rig.call(0x08, 0, 0, 0, 0, {}, 0x81);
    EXPECT_EQ(rig.take_trace(),
              "{\"dev\":\"disk\",\"ah\":8,\"al\":0,\"cx\":0,\"dx\":128,\"cf\":0,\"status\":0,"
              "\"ret\":{\"cx\":26001,\"dx\":769}}\n"
              "{\"dev\":\"disk\",\"ah\":8,\"al\":0,\"cx\":0,\"dx\":129,\"cf\":1,\"status\":7,"
              "\"ret\":{\"cx\":0,\"dx\":1}}\n");
}

// ---- other functions ---------------------------------------------------------

TEST(DiskFunctions, AtAnswersTheXtFunctionsWithBadCommand) {
    DiskRig rig(at);
    std::array<uint8_t, 512> b{};
    // Status 01h with carry set covers 06h, 07h and 0Fh, which the XT tests below use, and also
    // 03h, 0Ch and 10h.
    for (uint8_t fn : {0x06, 0x07, 0x0F, 0x03, 0x0C, 0x10}) {
        auto r = rig.call(fn, 3, 0, 1, 0, b);
        EXPECT_TRUE(r.cf) << int(fn);
        EXPECT_EQ(r.ah, 0x01) << int(fn);
    }
    // Nothing was formatted by them.
    EXPECT_EQ(numbers(rig.m().disks().drive(0x80)->track(0, 0)),
              numbers(machine::interleaved_track(17, 3, 0)));
}

TEST(DiskFunctions, ResetRecalibrateAndStatusOfTheLastCall) {
    for (uint8_t model : {at, xt}) {
        DiskRig rig(model);
        auto r = rig.call(0x00, 0, 0, 0, 0);
        EXPECT_FALSE(r.cf);
        EXPECT_EQ(r.ah, 0);
        r = rig.call(0x11, 0, 0, 0, 0);
        EXPECT_FALSE(r.cf);
        auto buf = buffer(1);
        rig.call(0x02, 1, 0, 1, 9, buf);  // head 9: seek failed
        // 01h returns the status left by the previous call and sets carry when it is not zero.
        // Asking does not replace that status, so the second query gives 40h again; the successful
        // reset after it brings it to 0.
        r = rig.call(0x01, 0, 0, 0, 0);
        EXPECT_TRUE(r.cf);
        EXPECT_EQ(r.ah, 0x40);
        r = rig.call(0x01, 0, 0, 0, 0);  // kept
        EXPECT_EQ(r.ah, 0x40);
        rig.call(0x00, 0, 0, 0, 0);
        r = rig.call(0x01, 0, 0, 0, 0);
        EXPECT_FALSE(r.cf);
        EXPECT_EQ(r.ah, 0);
        r = rig.call(0x00, 0, 0, 0, 0, {}, 0x81);
        EXPECT_EQ(r.ah, 0x80);
        r = rig.call(0x11, 0, 0, 0, 0, {}, 0x81);
        EXPECT_EQ(r.ah, 0x80);
    }
}

// ---- formats -----------------------------------------------------------------

TEST(DiskFormatAt, WritesTheFirstSectorsPairsOfTheTableAndClearsTheData) {
    DiskRig rig(at, drive(10, 4, 17, std::nullopt));
    // Fills the track to be formatted and one sector on each side of it. With 4 heads, track 5/3
    // is number 23, so 5/2 and 6/0 are its direct neighbours, and a format that ran over either
    // edge would damage the 'B' or 'C' sector.
    for (uint8_t n = 1; n <= 17; ++n) rig.fill_sector(5, 3, n, 'A');
    rig.fill_sector(5, 2, 17, 'B');
    rig.fill_sector(6, 0, 1, 'C');
    auto t = interleave_table(17, 2);
    t[2 * 17 + 1] = 99;  // pairs past the sector count do not reach the track
    // Flags the first pair, sector 1, so the reads at the end tell it from the rest: from sector 1
    // the result is 0Ah, from sector 2 the other 16 are good.
    t[0] = 0x80;
    rig.take_trace();
    auto r = rig.call(0x05, 0x11, 5, 1, 3, t);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(r.cx(), 0x0501);
    EXPECT_EQ(rig.take_trace(),
              "{\"dev\":\"disk\",\"ah\":5,\"al\":17,\"cx\":1281,\"dx\":896,\"cf\":0,\"status\":0,\"ids\":"
              "[[128,1],[0,10],[0,2],[0,11],[0,3],[0,12],[0,4],[0,13],[0,5],[0,14],[0,6],[0,15],[0,7],[0,16],"
              "[0,8],[0,17],[0,9]]}\n");
    // Held by value, because it is compared after `rig.start()` with the record that the new run
    // loads.
    const machine::TrackRecord track = rig.m().disks().drive(0x80)->track(5, 3);
    EXPECT_EQ(track.kind, machine::TrackKind::formatted);
    EXPECT_EQ(numbers(track), (std::vector<int>{1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9}));
    for (uint8_t n = 1; n <= 17; ++n) EXPECT_EQ(rig.sector_bytes(5, 3, n), std::string(512, '\0'));
    EXPECT_EQ(rig.sector_bytes(5, 2, 17), std::string(512, 'B'));
    EXPECT_EQ(rig.sector_bytes(6, 0, 1), std::string(512, 'C'));
    // It lands in the files: a new run sees it.
    rig.start();
    EXPECT_EQ(rig.m().disks().drive(0x80)->track(5, 3), track);
    auto buf = buffer(17);
    r = rig.call(0x02, 17, 5, 1, 3, buf);
    EXPECT_EQ(r.ah, 0x0A);
    r = rig.call(0x02, 16, 5, 2, 3, buf);
    EXPECT_EQ(r.ah, 0x00);
}

TEST(DiskFormatAt, RefusesATableShorterThan512BytesAndOutsideTracks) {
    DiskRig rig(at, drive(10, 4, 17, std::nullopt));
    // One byte short of the full table. The size is checked against 512 bytes, although 17 sectors
    // need only 34, and the trace line then has an empty "ids" list.
    std::vector<uint8_t> shortt(511);
    rig.take_trace();
    auto r = rig.call(0x05, 0x11, 0, 1, 0, shortt);
    EXPECT_EQ(r.ah, 0x09);
    EXPECT_EQ(rig.take_trace(), "{\"dev\":\"disk\",\"ah\":5,\"al\":17,\"cx\":1,\"dx\":128,\"cf\":1,\"status\":9,\"ids\":[]}\n");
    auto t = interleave_table(17, 1);
    EXPECT_EQ(rig.call(0x05, 0x11, 10, 1, 0, t).ah, 0x40);
    EXPECT_EQ(rig.call(0x05, 0x11, 0, 1, 4, t).ah, 0x40);
    EXPECT_EQ(rig.call(0x05, 0x11, 0, 1, 0, t, 0x81).ah, 0x80);
    // The drive began without formatted tracks, so this shows that the refused short table left
    // track 0/0 alone.
    EXPECT_EQ(rig.m().disks().drive(0x80)->track(0, 0).kind, machine::TrackKind::unformatted);
}

// A format whose data is all zeros leaves the image's holes as they are,
// so a sparse image stays sparse; real data (the XT's fill) is written,
// and zeros over data that is there are written too.
TEST(DiskFormatSparse, ZeroDataLeavesHolesAndEverythingElseIsWritten) {
    // Measures the disk space in use, not the file length. On Linux `st_blocks` counts units of
    // 512 bytes whatever the file system's block size is.
    auto allocated = [](const DiskRig& rig) {
        struct stat st {};
        EXPECT_EQ(::stat(rig.drive_spec().image.c_str(), &st), 0);
        return int64_t(st.st_blocks) * 512;
    };
    const int64_t track_bytes = 17 * 512;
    {
        DiskRig rig(at, drive(40, 4, 17, std::nullopt));
        rig.fill_sector(7, 2, 5, 'D');
        const int64_t before = allocated(rig);
        // Three tracks are 26112 bytes, against 1392640 for all 160 tracks, so an image that is
        // not sparse fails here before it can spoil the later comparison.
        ASSERT_LT(before, 3 * track_bytes);  // the image starts sparse
        auto t = interleave_table(17, 3);
        for (uint16_t c = 0; c < 40; ++c)
            for (uint8_t h = 0; h < 4; ++h) ASSERT_FALSE(rig.call(0x05, 0x11, c, 1, h, t).cf);
        // Only the track that held data is written (with its zeros).
        EXPECT_LE(allocated(rig), before + track_bytes + 4096);
        // The 'D' sector was real data, so the format had to write zeros over it; skipping zero
        // data without looking at the image would leave it there.
        EXPECT_EQ(rig.sector_bytes(7, 2, 5), std::string(512, '\0'));
        std::string image = disktest::read_file(rig.drive_spec().image);
        // Holes read back as zeros and count in the file length, so the image must still have its
        // full size.
        EXPECT_EQ(image, std::string(size_t(40) * 4 * track_bytes, '\0'));
        // The IDs of the last track show that the format took effect although its data was never
        // written.
        EXPECT_EQ(machine::interleave_of(rig.m().disks().drive(0x80)->track(39, 3)), 3);
        // What someone else wrote while the program waited for a key is
        // data, not the hole that was there before.
        rig.fill_sector(12, 1, 3, 'E');
        // Has to stand between the outside write and the format: after a wait for a key the
        // machine may not rely on what it knew of the image's holes.
        rig.m().waiting_for_key();
        ASSERT_FALSE(rig.call(0x05, 0x11, 12, 1, 1, t).cf);
        EXPECT_EQ(rig.sector_bytes(12, 1, 3), std::string(512, '\0'));
    }
    // The XT fills from its sector buffer, so both outcomes can be tried: F6h must be written out
    // everywhere, while 00h must leave the holes alone.
    for (uint8_t fill : {uint8_t(0xF6), uint8_t(0x00)}) {
        DiskRig rig(xt, drive(40, 4, 17, std::nullopt));
        std::array<uint8_t, 512> pattern;
        pattern.fill(fill);
        rig.call(0x0F, 0, 0, 1, 0, pattern);
        rig.fill_sector(30, 1, 17, 'x');
        ASSERT_FALSE(rig.call(0x05, 2, 3, 1, 1).cf);
        ASSERT_FALSE(rig.call(0x07, 2, 20, 1, 0).cf);
        // 07h formats cylinders 20 to 39, 80 tracks, and the 05h before it adds one: 81 * 8704 =
        // 705024 bytes. With a zero fill only the track holding the 'x' sector needs writing.
        const int64_t formatted = (20 * 4 + 1) * track_bytes;
        if (fill == 0)
            EXPECT_LT(allocated(rig), 3 * track_bytes);
        else
            EXPECT_GE(allocated(rig), formatted);
        EXPECT_EQ(rig.sector_bytes(3, 1, 9), std::string(512, char(fill)));
        EXPECT_EQ(rig.sector_bytes(30, 1, 17), std::string(512, char(fill)));
        // Track 19/3 is the last one before cylinder 20, where the whole-drive format begins, so
        // it must still be empty.
        EXPECT_EQ(rig.sector_bytes(19, 3, 17), std::string(512, '\0'));
    }
}

TEST(DiskFormatXt, GeneratesTheIdsInInterleaveOrderAndFillsFromTheSectorBuffer) {
    DiskRig rig(xt, drive(10, 4, 17, std::nullopt));
    std::array<uint8_t, 512> pattern;
    // Neighbouring bytes differ, so a fill that is shifted within the sector is noticed. Byte 3 is
    // 3 * 7 = 21, the value checked in the last sector at the end.
    for (int i = 0; i < 512; ++i) pattern[size_t(i)] = uint8_t(i * 7);
    EXPECT_FALSE(rig.call(0x0F, 0, 0, 1, 0, pattern).cf);
    std::array<uint8_t, 512> ignored{};  // the XT takes no table
    rig.take_trace();
    // AL is the interleave on the XT. At 3, consecutive numbers stand three places apart: 1 at
    // place 0, 2 at 3, up to 6 at 15, then 7 at 18 - 17 = 1.
    auto r = rig.call(0x05, 3, 4, 1, 1, ignored);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(rig.take_trace(),
              "{\"dev\":\"disk\",\"ah\":5,\"al\":3,\"cx\":1025,\"dx\":384,\"cf\":0,\"status\":0,\"ids\":"
              "[[0,1],[0,7],[0,13],[0,2],[0,8],[0,14],[0,3],[0,9],[0,15],[0,4],[0,10],[0,16],[0,5],[0,11],"
              "[0,17],[0,6],[0,12]]}\n");
    std::string want(pattern.begin(), pattern.end());
    for (uint8_t n = 1; n <= 17; ++n) EXPECT_EQ(rig.sector_bytes(4, 1, n), want);
    auto buf = buffer(17);
    EXPECT_EQ(rig.call(0x02, 17, 4, 1, 1, buf).ah, 0);
    EXPECT_EQ(buf[512 * 16 + 3], uint8_t(21));
}

TEST(DiskFormatXt, InterleaveTablesForOtherSectorCounts) {
    struct Case {
        int sectors, v;
        std::vector<int> order;
    };
    // Each number goes `v` places after the previous one, wrapping round, and moves on to the next
    // free place if that one is taken. With 6 sectors at 3, sector 3 would fall on place 0,
    // already held by 1, and goes to place 1. An interleave of 0 gives the same order as 1.
    for (const Case& c : std::vector<Case>{
             {17, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
             {17, 4, {1, 14, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4, 17, 13, 9, 5}},
             {17, 16, {1, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
             {6, 2, {1, 4, 2, 5, 3, 6}},    // 2 divides 6: the next free place
             {6, 3, {1, 3, 5, 2, 4, 6}},
             {6, 0, {1, 2, 3, 4, 5, 6}},
             {6, 8, {1, 4, 2, 5, 3, 6}},    // 8 steps as 2
             {1, 5, {1}}}) {
        EXPECT_EQ(numbers(machine::interleaved_track(c.sectors, c.v, 0)), c.order) << c.sectors << "/" << c.v;
        // Several values can give one order, as 8 and 2 do on 6 sectors. The round trip therefore
        // compares the regenerated order and not the interleave itself.
        auto seen = machine::interleave_of(machine::interleaved_track(c.sectors, c.v, 0));
        ASSERT_TRUE(seen);
        EXPECT_EQ(numbers(machine::interleaved_track(c.sectors, *seen, 0)), c.order);
    }
}

TEST(DiskFormatXt, MarkTrackBadGivesBadTrackOnEveryRead) {
    DiskRig rig(xt, drive(10, 4, 17, 3));
    rig.take_trace();
    // 06h writes IDs in interleave order with each one flagged 128, but the XT reports the track
    // as a whole: reads from sector 1 and from sector 9 both give 0Bh, not the 0Ah of a flagged
    // sector.
    auto r = rig.call(0x06, 4, 7, 1, 2);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(rig.take_trace(),
              "{\"dev\":\"disk\",\"ah\":6,\"al\":4,\"cx\":1793,\"dx\":640,\"cf\":0,\"status\":0,\"ids\":"
              "[[128,1],[128,14],[128,10],[128,6],[128,2],[128,15],[128,11],[128,7],[128,3],[128,16],[128,12],"
              "[128,8],[128,4],[128,17],[128,13],[128,9],[128,5]]}\n");
    auto buf = buffer(17);
    EXPECT_EQ(rig.call(0x02, 1, 7, 1, 2, buf).ah, 0x0B);
    EXPECT_EQ(rig.call(0x02, 1, 7, 9, 2, buf).ah, 0x0B);
    // A plain format takes the mark off again.
    EXPECT_FALSE(rig.call(0x05, 4, 7, 1, 2).cf);
    EXPECT_EQ(rig.call(0x02, 17, 7, 1, 2, buf).ah, 0x00);
}

TEST(DiskFormatXt, SectorBufferNeeds512Bytes) {
    DiskRig rig(xt);
    std::array<uint8_t, 512> first;
    first.fill(0x42);
    rig.call(0x0F, 0, 0, 1, 0, first);
    std::vector<uint8_t> small(100, 0x99);
    auto r = rig.call(0x0F, 0, 0, 1, 0, small);
    EXPECT_EQ(r.ah, 0x09);
    // The refused call must not copy even its 100 bytes: the buffer still begins with the 42h
    // loaded before.
    EXPECT_EQ(rig.m().disks().sector_buffer()[0], 0x42);
}

TEST(DiskFormatXt, WholeDriveFromACylinderToTheLastPhysicalOne) {
    DiskRig rig(xt, drive(6, 3, 17, 3));
    std::array<uint8_t, 512> pattern;
    pattern.fill(0xF6);
    rig.call(0x0F, 0, 0, 1, 0, pattern);
    // The last sector before cylinder 2, where the format starts, so a start one track too early
    // would wipe it.
    rig.fill_sector(1, 2, 17, 'k');
    rig.take_trace();
    // Formats cylinders 2 to 5 of 6. Cylinder 5 is included although 08h would report 4 as the
    // highest for this drive.
    auto r = rig.call(0x07, 5, 2, 1, 0);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(r.cx(), 0x0201);
    EXPECT_EQ(rig.take_trace(), "{\"dev\":\"disk\",\"ah\":7,\"al\":5,\"cx\":513,\"dx\":128,\"cf\":0,\"status\":0}\n");
    auto* d = rig.m().disks().drive(0x80);
    for (uint16_t c = 0; c < 6; ++c)
        for (uint8_t h = 0; h < 3; ++h)
            EXPECT_EQ(machine::interleave_of(d->track(c, h)), c < 2 ? 3 : 5) << c << "/" << int(h);
    EXPECT_EQ(rig.sector_bytes(1, 2, 17), std::string(512, 'k'));
    EXPECT_EQ(rig.sector_bytes(2, 0, 1), std::string(512, '\xF6'));
    EXPECT_EQ(rig.sector_bytes(5, 2, 17), std::string(512, '\xF6'));
    EXPECT_EQ(rig.call(0x07, 5, 6, 1, 0).ah, 0x40);
}

TEST(DiskFormatXt, WholeDriveStopsAtAFailingTrackAndKeepsWhatWasDone) {
    // The defect's fields are cylinder, head, sector, operation, status and number of failing
    // attempts. Sector 0 means the whole track, and 0 attempts means it fails each time.
    DiskRig rig(xt, drive(6, 3, 17, std::nullopt, {}, {DefectSpec{3, 1, 0, DefectOp::format, 0x20, 1}}));
    auto r = rig.call(0x07, 2, 0, 1, 0);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ah, 0x20);
    auto* d = rig.m().disks().drive(0x80);
    // Tracks are done head by head within a cylinder: 3/0 was finished just before the failure,
    // 3/1 is the failing one, and 5/2 was not reached.
    EXPECT_EQ(d->track(3, 0).kind, machine::TrackKind::formatted);
    EXPECT_EQ(d->track(3, 1).kind, machine::TrackKind::unformatted);
    EXPECT_EQ(d->track(5, 2).kind, machine::TrackKind::unformatted);
    // The defect failed its one attempt; the next whole-drive format goes through.
    EXPECT_FALSE(rig.call(0x07, 2, 0, 1, 0).cf);
    EXPECT_EQ(d->track(5, 2).kind, machine::TrackKind::formatted);
}

// ---- defects -----------------------------------------------------------------

TEST(DiskDefects, ReadDefectAlwaysSurvivesFormattingButBadMarksComeFirst) {
    for (uint8_t model : {at, xt}) {
        DiskRig rig(model, drive(10, 2, 17, 3, {}, {DefectSpec{4, 1, 0, DefectOp::read, 0x10, 0}}));
        auto buf = buffer(17);
        // Repeated because a limit of 0 must never run out; the read on head 0 then shows that the
        // damage stays on its own track.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(rig.call(0x02, 17, 4, 1, 1, buf).ah, 0x10);
        EXPECT_EQ(rig.call(0x02, 17, 4, 1, 0, buf).ah, 0x00);
        // A fresh format does not mend the surface.
        auto t = interleave_table(17, 3);
        EXPECT_FALSE(rig.call(0x05, 3, 4, 1, 1, t).cf);
        EXPECT_EQ(rig.call(0x02, 17, 4, 1, 1, buf).ah, 0x10);
        // Marked bad, the mark is what a read finds.
        if (model == at) {
            // Bad marks are looked at before the damage beneath them, so the status changes from
            // 10h to 0Ah here, and to 0Bh on the XT, though the defect is still there.
            auto bad = interleave_table(17, 3, 0x80);
            EXPECT_FALSE(rig.call(0x05, 0x11, 4, 1, 1, bad).cf);
            EXPECT_EQ(rig.call(0x02, 17, 4, 1, 1, buf).ah, 0x0A);
        } else {
            EXPECT_FALSE(rig.call(0x06, 3, 4, 1, 1).cf);
            EXPECT_EQ(rig.call(0x02, 17, 4, 1, 1, buf).ah, 0x0B);
        }
    }
}

TEST(DiskDefects, SectorReadDefectForTheFirstAttemptsOfEachRun) {
    DiskRig rig(at, drive(10, 2, 17, 3, {}, {DefectSpec{2, 0, 9, DefectOp::read, 0x10, 2}}));
    for (uint8_t n = 1; n <= 17; ++n) rig.fill_sector(2, 0, n, char(n));
    auto buf = buffer(17);
    // A read that stops before sector 9 is no attempt on it.
    EXPECT_EQ(rig.call(0x02, 8, 2, 1, 0, buf).ah, 0x00);
    // First counted attempt on sector 9: sectors 1 to 8 arrive and slot 8 keeps its fill. The
    // single-sector read below is the second, since the count belongs to the defect and not to the
    // request, and the third attempt succeeds.
    auto r = rig.call(0x02, 17, 2, 1, 0, buf);
    EXPECT_EQ(r.ah, 0x10);
    EXPECT_EQ(buf[512 * 7], 8);
    EXPECT_EQ(buf[512 * 8], 0xEE);
    EXPECT_EQ(rig.call(0x02, 1, 2, 9, 0, buf).ah, 0x10);
    EXPECT_EQ(rig.call(0x02, 17, 2, 1, 0, buf).ah, 0x00);
    EXPECT_EQ(buf[512 * 16], 17);
    // The next run counts afresh.
    rig.start();
    EXPECT_EQ(rig.call(0x02, 17, 2, 1, 0, buf).ah, 0x10);
    EXPECT_EQ(rig.call(0x02, 17, 2, 1, 0, buf).ah, 0x10);
    EXPECT_EQ(rig.call(0x02, 17, 2, 1, 0, buf).ah, 0x00);
}

TEST(DiskDefects, FormatDefectLeavesTheTrackAsItWas) {
    for (uint8_t model : {at, xt}) {
        DiskRig rig(model, drive(10, 2, 17, 3, {}, {DefectSpec{6, 1, 4, DefectOp::format, 0x20, 3}}));
        rig.fill_sector(6, 1, 4, 'q');
        // Interleave 1 is given both in this table for the AT and in AL for the XT, so one call
        // serves both models. The track starts at 3, which makes an unwanted change visible.
        auto t = interleave_table(17, 1);
        for (int i = 0; i < 3; ++i) {
            auto r = rig.call(0x05, 1, 6, 1, 1, t);
            EXPECT_TRUE(r.cf);
            EXPECT_EQ(r.ah, 0x20);
        }
        EXPECT_EQ(machine::interleave_of(rig.m().disks().drive(0x80)->track(6, 1)), 3);
        EXPECT_EQ(rig.sector_bytes(6, 1, 4), std::string(512, 'q'));
        // The fourth attempt exceeds the limit of 3 and goes through. The defect names sector 4,
        // yet it fails the format of the whole track.
        EXPECT_FALSE(rig.call(0x05, 1, 6, 1, 1, t).cf);
        EXPECT_EQ(machine::interleave_of(rig.m().disks().drive(0x80)->track(6, 1)), 1);
    }
}

TEST(DiskDefects, RecalibrateDefectsApplyToTheDrive) {
    for (uint8_t model : {at, xt}) {
        // Recalibration concerns no particular track, so the 7/1 in the defect plays no part. The
        // second drive has no defect, and its successful call in between does not use up one of
        // the first drive's two failures.
        DiskRig rig(model, drive(10, 2, 17, 3, {}, {DefectSpec{7, 1, 0, DefectOp::recalibrate, 0x20, 2}}),
                    drive(5, 2, 17, 3));
        EXPECT_EQ(rig.call(0x11, 0, 0, 0, 0).ah, 0x20);
        EXPECT_EQ(rig.call(0x11, 0, 0, 0, 0, {}, 0x81).ah, 0x00);
        EXPECT_EQ(rig.call(0x11, 0, 0, 0, 0).ah, 0x20);
        EXPECT_EQ(rig.call(0x11, 0, 0, 0, 0).ah, 0x00);
        rig.start();
        EXPECT_EQ(rig.call(0x11, 0, 0, 0, 0).ah, 0x20);
    }
}

TEST(DiskDefects, AlwaysFailingRecalibrationAndSeveralDefectsOnOneTrack) {
    DiskRig rig(at, drive(10, 2, 17, 3, {},
                               {DefectSpec{0, 0, 0, DefectOp::recalibrate, 0x80, 0},
                                DefectSpec{1, 1, 3, DefectOp::read, 0x10, 1},
                                DefectSpec{1, 1, 0, DefectOp::read, 0x02, 1}}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.call(0x11, 0, 0, 0, 0).ah, 0x80);
    auto buf = buffer(17);
    // Both reads start at sector 3, where the two defects meet. Only the one that gives the status
    // is counted, so the track's defect is still unspent for the second read, and the third read
    // finds neither left.
    EXPECT_EQ(rig.call(0x02, 17, 1, 3, 1, buf).ah, 0x10);  // the sector's own defect first
    EXPECT_EQ(rig.call(0x02, 17, 1, 3, 1, buf).ah, 0x02);  // then the track's
    EXPECT_EQ(rig.call(0x02, 17, 1, 1, 1, buf).ah, 0x00);
}
