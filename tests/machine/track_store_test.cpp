// What TrackStore::put writes: the records from the first changed one to
// the last changed one, as the store encodes them, and nothing when a
// format leaves every record as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/disk_files.h"
#include "machine/disk_format.h"
#include "tests/support/files.h"

namespace {

using machine::TrackRecord;
namespace fs = std::filesystem;

const machine::DiskGeometry geometry{4, 2, 17};

size_t record_at(uint32_t index) {
    return machine::track_store_header_bytes + size_t(index) * machine::track_record_bytes;
}

// A store of sequential IDs on every track.
struct StoreRig {
    testsupport::TempDir tmp;
    fs::path path = tmp.path() / "disk.tracks";
    StoreRig() {
        machine::create_track_store(path, geometry, [](uint32_t) { return machine::interleaved_track(17, 1, 0); });
    }
    std::string record(uint32_t index) const {
        return testsupport::read_file(path).substr(record_at(index), machine::track_record_bytes);
    }
    // Changes the first ID's flag behind the store's back: a record put
    // over it shows whether the store wrote that record again.
    void mark(uint32_t index) const {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const char byte = 'M';
        ASSERT_EQ(::pwrite(fd, &byte, 1, off_t(record_at(index) + 2)), 1);
        ::close(fd);
    }
    bool marked(uint32_t index) const { return record(index)[2] == 'M'; }
};

std::string bytes_of(const TrackRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST(TrackStorePut, WritesOnlyTheRecordsFromTheFirstToTheLastChangedOne) {
    StoreRig rig;
    machine::TrackStore store(rig.path, geometry);
    for (uint32_t i = 0; i < 5; ++i) rig.mark(i);
    std::vector<TrackRecord> records(5, machine::interleaved_track(17, 1, 0));
    records[1] = machine::interleaved_track(17, 3, 0);
    records[3] = machine::interleaved_track(17, 3, 0x80);
    ASSERT_TRUE(store.put(0, records));
    // 0 and 4 as they were; 1 to 3 written, 2 unchanged but between them.
    EXPECT_TRUE(rig.marked(0));
    EXPECT_EQ(rig.record(1), bytes_of(records[1]));
    EXPECT_EQ(rig.record(2), bytes_of(records[2]));
    EXPECT_EQ(rig.record(3), bytes_of(records[3]));
    EXPECT_TRUE(rig.marked(4));
    EXPECT_EQ(store.track(3), records[3]);
    // Put again: nothing has changed, nothing is written.
    rig.mark(1);
    ASSERT_TRUE(store.put(0, records));
    EXPECT_TRUE(rig.marked(1));
    ASSERT_TRUE(store.put(1, records[1]));
    EXPECT_TRUE(rig.marked(1));
    const machine::TrackStore again(rig.path, geometry);
    EXPECT_EQ(again.track(3), records[3]);
    EXPECT_EQ(again.track(0).ids[0].flag, 'M');
}

TEST(TrackStorePut, WhatACallerLeavesPastTheCountIsNotPartOfTheRecord) {
    StoreRig rig;
    machine::TrackStore store(rig.path, geometry);
    TrackRecord stray = machine::interleaved_track(17, 1, 0);
    stray.ids[40] = {0x80, 9};
    rig.mark(6);
    // The same IDs as the store holds: nothing to write.
    ASSERT_TRUE(store.put(6, stray));
    EXPECT_TRUE(rig.marked(6));
    // Other IDs: written, with zeros past the count.
    stray.ids[0].flag = 0x80;
    ASSERT_TRUE(store.put(6, stray));
    TrackRecord want = machine::interleaved_track(17, 1, 0);
    want.ids[0].flag = 0x80;
    EXPECT_EQ(rig.record(6), bytes_of(want));
    EXPECT_EQ(store.track(6), want);
    // Of several, one that differs only past the count is left out too.
    stray = want;
    stray.ids[50] = {0, 1};
    rig.mark(6);
    const std::vector<TrackRecord> pair = {stray, machine::interleaved_track(17, 5, 0)};
    ASSERT_TRUE(store.put(6, pair));
    EXPECT_TRUE(rig.marked(6));
    EXPECT_EQ(rig.record(7), bytes_of(pair[1]));
}

}  // namespace
