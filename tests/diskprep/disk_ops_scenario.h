// Shared by diskprep's disk scenario tests: the disk calls of a trace and
// the cells of a screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "diskprep/diskprep.h"
#include "host/headless.h"
#include "machine/trace.h"
#include "tests/support/temp_machine.h"

namespace diskprep_scenario {

struct DiskCall {
    int ah = -1, al = -1, cx = -1, dx = -1, cf = -1, status = -1;
    std::string ids;  // the "ids" array of a format call, as written

    int cylinder() const { return (cx >> 8) | (cx & 0xC0) << 2; }
    int sector() const { return cx & 0x3F; }
    int head() const { return dx >> 8; }
    int drive() const { return dx & 0xFF; }
    bool is(int function, int cyl, int hd) const { return ah == function && cylinder() == cyl && head() == hd; }
};

inline int json_int(const std::string& line, const char* key) {
    std::string k = std::string("\"") + key + "\":";
    size_t at = line.find(k);
    if (at == std::string::npos) return -1;
    return int(std::strtol(line.c_str() + at + k.size(), nullptr, 10));
}

inline std::string json_array(const std::string& line, const char* key) {
    std::string k = std::string("\"") + key + "\":";
    size_t at = line.find(k);
    if (at == std::string::npos) return {};
    size_t start = at + k.size();
    int depth = 0;
    for (size_t i = start; i < line.size(); ++i) {
        if (line[i] == '[') ++depth;
        if (line[i] == ']' && --depth == 0) return line.substr(start, i + 1 - start);
    }
    return {};
}

// The disk calls of a trace, in order. Function 08h (geometry) included.
inline std::vector<DiskCall> disk_calls(const std::string& trace) {
    std::vector<DiskCall> calls;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"dev\":\"disk\"") == std::string::npos) continue;
        DiskCall c;
        c.ah = json_int(line, "ah");
        c.al = json_int(line, "al");
        c.cx = json_int(line, "cx");
        c.dx = json_int(line, "dx");
        c.cf = json_int(line, "cf");
        c.status = json_int(line, "status");
        c.ids = json_array(line, "ids");
        calls.push_back(c);
    }
    return calls;
}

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

inline std::string cells(const host::Snapshot& s, int row, int col, size_t n) {
    return s.raw_rows[row].substr(size_t(col), n);
}

// The row without its trailing blanks.
inline std::string row_text(const host::Snapshot& s, int row) {
    std::string r = s.raw_rows[row];
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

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
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"dev\":\"video\"") != std::string::npos && json_int(line, "ah") == 2) {
            int at = json_int(line, "dh") << 8 | json_int(line, "dl");
            progress = at == 0x0212 ? 1 : (at == 0x0220 && progress == 1 ? 2 : 0);
        }
        if (line.find("\"dev\":\"disk\"") != std::string::npos) {
            if (json_int(line, "ah") == function) {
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

struct DiskRun {
    host::RunResult result;
    std::vector<DiskCall> calls;
};

inline DiskRun run_diskprep(testsupport::TempMachine& tm, std::string_view keys,
                        uint32_t devices = disk_only()) {
    std::string trace;
    DiskRun run;
    run.result = tm.run(diskprep_main, keys, "", &trace, devices);
    run.calls = disk_calls(trace);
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

}  // namespace diskprep_scenario
