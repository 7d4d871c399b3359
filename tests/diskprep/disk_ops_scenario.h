// Shared by diskprep's scenario tests: a run on a machine folder of its
// own, the disk calls and the console side of its trace, the cells of a
// screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "diskprep/diskprep.h"
#include "host/headless.h"
#include "folder/drive_files.h"
#include "machine/trace.h"
#include "platform/encodings.h"
#include "tests/support/screen.h"
#include "tests/support/temp_machine.h"
#include "tests/support/trace.h"

namespace diskprep_scenario {

struct DiskCall {
    int ah = -1, al = -1, cx = -1, dx = -1, cf = -1, status = -1;
    std::string ids;  // the "ids" array of a format call, as written

    int cylinder() const { return platform::disk::cylinder_of(uint16_t(cx)); }
    int sector() const { return platform::disk::sector_of(uint16_t(cx)); }
    int head() const { return dx >> 8; }
    int drive() const { return dx & 0xFF; }
    bool is(int function, int cyl, int hd) const { return ah == function && cylinder() == cyl && head() == hd; }
};

// The disk calls of a trace, in order. Function 08h (geometry) included.
inline std::vector<DiskCall> disk_calls(const std::string& trace) {
    std::vector<DiskCall> calls;
    for (const testsupport::TraceLine& line : testsupport::read_trace(trace, "disk")) {
        DiskCall c;
        c.ah = int(line.num("ah"));
        c.al = int(line.num("al"));
        c.cx = int(line.num("cx"));
        c.dx = int(line.num("dx"));
        c.cf = int(line.num("cf"));
        c.status = int(line.num("status"));
        c.ids = line.raw("ids");
        calls.push_back(c);
    }
    return calls;
}

// (cylinder, head) of a disk call.
using Track = std::pair<int, int>;

inline std::vector<Track> tracks_of(const std::vector<DiskCall>& calls) {
    std::vector<Track> out;
    for (const DiskCall& c : calls) out.emplace_back(c.cylinder(), c.head());
    return out;
}

// The 17-sector table diskprep builds at start-up (interleave 2).
inline const std::vector<int> start_list = {1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9};
// The same for 25 sectors.
inline const std::vector<int> list_25 = {1,  14, 2,  15, 3,  16, 4,  17, 5,  18, 6,  19, 7,
                                         20, 8,  21, 9,  22, 10, 23, 11, 24, 12, 25, 13};

// Only the calls of one function.
inline std::vector<DiskCall> calls_of(const std::vector<DiskCall>& calls, int function) {
    std::vector<DiskCall> out;
    for (const DiskCall& c : calls)
        if (c.ah == function) out.push_back(c);
    return out;
}

// The calls that touch the surface: reads, formats, recalibrations.
inline std::vector<DiskCall> surface_calls(const std::vector<DiskCall>& calls) {
    std::vector<DiskCall> out;
    for (const DiskCall& c : calls)
        if (c.ah != 0x08) out.push_back(c);
    return out;
}

// "[[f,s],[f,s],...]" for the given flags and sector numbers.
inline std::string ids_text(int flag, const std::vector<int>& sectors) {
    std::string s = "[";
    for (size_t i = 0; i < sectors.size(); ++i) {
        if (i) s += ",";
        s += "[" + std::to_string(flag) + "," + std::to_string(sectors[i]) + "]";
    }
    return s + "]";
}

// The console side of a trace as one text: what went out through DOS
// function 02h as the bytes written (CR and LF included), and between them
// the calls in braces: {flush} DOS 0Bh, {line N} DOS 0Ah with capacity N,
// {key} DOS 08h, {bios key} BIOS 16h, {at R,C} the cursor set, {clear} a
// scroll of the whole screen, {disk HH} a disk call. Queries of the video
// state (03h, 08h, 0Fh) are left out. The trace needs the video, dos, kbd
// and disk devices.
inline std::string console_script(const std::string& trace) {
    std::string out;
    char buf[16];
    for (const testsupport::TraceLine& line : testsupport::read_trace(trace)) {
        long ah = line.num("ah");
        if (line.is("dos")) {
            if (ah == 0x02) {
                out += char(line.num("dl"));
            } else if (ah == 0x0B) {
                out += "{flush}";
            } else if (ah == 0x0A) {
                out += "{line " + std::to_string(line.num("capacity")) + "}";
            } else if (ah == 0x08) {
                out += "{key}";
            } else {
                std::snprintf(buf, sizeof buf, "{dos %02lX}", ah);
                out += buf;
            }
        } else if (line.is("video")) {
            if (ah == 0x02) {
                out += "{at " + std::to_string(line.num("dh")) + "," + std::to_string(line.num("dl")) + "}";
            } else if (ah == 0x06) {
                out += line.num("al") == 0 ? "{clear}" : "{scroll}";
            } else if (ah != 0x03 && ah != 0x08 && ah != 0x0F) {
                std::snprintf(buf, sizeof buf, "{video %02lX}", ah);
                out += buf;
            }
        } else if (line.is("kbd")) {
            out += "{bios key}";
        } else if (line.is("disk")) {
            std::snprintf(buf, sizeof buf, "{disk %02lX}", ah);
            out += buf;
        }
    }
    return out;
}

inline std::string cells(const host::Snapshot& s, int row, int col, size_t n) {
    return s.raw_rows[row].substr(size_t(col), n);
}

using testsupport::row_text;

// How many calls of a disk function the trace holds, and how many of them
// came right after the progress line (cursor to row 2 column 18, then to
// row 2 column 32). The trace needs the video and disk devices.
struct ProgressCount {
    size_t calls = 0;
    size_t after_progress = 0;
};

inline ProgressCount progress_before(const std::string& trace, int function) {
    ProgressCount count;
    int progress = 0;
    for (const testsupport::TraceLine& line : testsupport::read_trace(trace)) {
        if (line.is("video") && line.num("ah") == 2) {
            long at = line.num("dh") << 8 | line.num("dl");
            progress = at == 0x0212 ? 1 : (at == 0x0220 && progress == 1 ? 2 : 0);
        }
        if (line.is("disk")) {
            if (line.num("ah") == function) {
                ++count.calls;
                if (progress == 2) ++count.after_progress;
            }
            progress = 0;
        }
    }
    return count;
}

inline uint32_t video_and_disk() { return 1u << int(machine::Device::video) | 1u << int(machine::Device::disk); }

inline uint32_t disk_only() { return 1u << int(machine::Device::disk); }

// What console_script reads.
inline uint32_t console_and_disk() {
    return video_and_disk() | 1u << int(machine::Device::dos) | 1u << int(machine::Device::kbd);
}

struct DiskRun {
    host::RunResult result;
    std::vector<DiskCall> calls;
    std::string trace;  // of the devices asked for
};

inline DiskRun run_diskprep(testsupport::TempMachine& tm, std::string_view keys,
                        uint32_t devices = disk_only()) {
    DiskRun run;
    run.result = tm.run(diskprep_main, keys, "", &run.trace, devices);
    run.calls = disk_calls(run.trace);
    return run;
}

inline testsupport::MachineOptions small_drive(uint8_t model, uint16_t cylinders, uint8_t heads,
                                               uint8_t sectors = 17) {
    testsupport::MachineOptions o;
    o.model = model;
    testsupport::DriveOptions c;
    c.cylinders = cylinders;
    c.heads = heads;
    c.sectors = sectors;
    o.c = c;
    return o;
}

inline machine::DefectSpec defect(uint16_t cylinder, uint8_t head, machine::DefectOp op, uint8_t status,
                                  uint32_t times = 0, uint8_t sector = 0) {
    machine::DefectSpec d;
    d.cylinder = cylinder;
    d.head = head;
    d.sector = sector;
    d.op = op;
    d.status = status;
    d.times = times;
    return d;
}

// The three counts of a finished Surface Analysis.
inline void expect_counts(const host::Snapshot& s, int bad, int unreadable, int good) {
    EXPECT_EQ(row_text(s, 2), "BAD TRACK(S) --------------- " + std::to_string(bad));
    EXPECT_EQ(row_text(s, 3), "UNREADABLE TRACK(S) -------- " + std::to_string(unreadable));
    EXPECT_EQ(row_text(s, 4), "GOOD TRACKS ---------------- " + std::to_string(good));
}

// One diskprep run on a machine folder of its own, which stays for a look
// at the drive afterwards.
struct Scenario {
    testsupport::TempMachine tm;
    DiskRun run;

    Scenario(const testsupport::MachineOptions& options, std::string_view keys, uint32_t devices = disk_only())
        : tm(options), run(run_diskprep(tm, keys, devices)) {}

    const host::Snapshot& snap(size_t i) const { return run.result.snaps.at(i); }
    const host::Snapshot& final_screen() const { return run.result.final_screen; }
    int exit_status() const { return run.result.exit_status; }
    std::vector<DiskCall> calls_of(int function) const { return diskprep_scenario::calls_of(run.calls, function); }
    std::string console() const { return console_script(run.trace); }
    folder::DriveFormatState drive_c() const { return folder::inspect_drive(*tm.config().disks[0]); }
};

}  // namespace diskprep_scenario
