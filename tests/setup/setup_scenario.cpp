/*
 * Prepares CMOS images, runs the setup program on a temporary machine with a string of keys, and
 * turns the results into plain values that tests can compare. A test usually takes the base image,
 * patches registers, seals it again, builds the machine options from it and starts the run. The
 * readers then work on what the run leaves behind: screen snapshots give text, attributes, the
 * current field and the blinking item, and the trace text gives port and clock calls.
 */
#include "tests/setup/setup_scenario.h"

#include <cstdlib>

#include "setup/cmos_encoding.h"
#include "tests/support/trace.h"
#include "setup/setup.h"

namespace setup_test {

CmosImage base_cmos() {
    CmosImage r{};
    r[0x0A] = 0x26;
    r[0x0B] = 0x02;
    r[0x0D] = 0x80;
    r[0x10] = 0x21;
    r[0x12] = 0x20;
    r[0x14] = 0x63;
    r[0x15] = 0x80;
    r[0x16] = 0x02;
    r[0x17] = 0x80;
    r[0x18] = 0x01;
    r[0x30] = 0x80;
    r[0x31] = 0x01;
    // This has to come last, after the registers it sums are filled in. Sizes are stored low byte
    // first, so 80h and 02h make 0280h, or 640.
    seal(r);
    return r;
}

void seal(CmosImage& regs) {
    uint16_t sum = platform::cmos::config_checksum(regs.data() + platform::cmos::checksum_first);
    // The high byte comes first here, the reverse of the memory sizes.
    regs[0x2E] = uint8_t(sum >> 8);
    regs[0x2F] = uint8_t(sum);
}

testsupport::MachineOptions options_with(const CmosImage& cmos, uint8_t rom_byte) {
    testsupport::MachineOptions o;
    o.cmos = cmos;
    o.rom_byte = rom_byte;
    return o;
}

long trace_number(std::string_view line, std::string_view key) { return testsupport::TraceLine(line).num(key); }

std::vector<std::string_view> trace_lines(const std::string& trace, std::string_view dev) {
    // The views point into the caller's trace string, so it must outlive them and stay unchanged.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        // A last line without a newline still counts.
        if (end == std::string::npos) end = trace.size();
        std::string_view line(trace.data() + start, end - start);
        if (dev.empty() || testsupport::TraceLine(line).is(dev)) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<PortOp> port_ops(const std::string& trace) {
    std::vector<PortOp> ops;
    for (std::string_view line : trace_lines(trace, "port")) {
        // Any port line that is not marked as out is taken as a read.
        bool out = line.find("\"op\":\"out\"") != std::string_view::npos;
        ops.push_back({out, int(trace_number(line, "port")), int(trace_number(line, "value"))});
    }
    return ops;
}

std::vector<ClockCall> clock_calls(const std::string& trace, int ah) {
    std::vector<ClockCall> calls;
    for (std::string_view line : trace_lines(trace, "clock")) {
        if (trace_number(line, "ah") != ah) continue;
        calls.push_back({ah, int(trace_number(line, "ch")), int(trace_number(line, "cl")),
                         int(trace_number(line, "dh")), int(trace_number(line, "dl"))});
    }
    return calls;
}

std::string cells(const host::Snapshot& s, int row, int col, int len) { return s.raw_rows[row].substr(col, len); }

uint8_t attr_at(const host::Snapshot& s, int row, int col) {
    // Each cell takes two hex digits, so column 2 begins at character 4.
    return uint8_t(std::strtoul(s.attrs[row].substr(2 * col, 2).c_str(), nullptr, 16));
}

std::string repeat_key(std::string_view key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// Row 0 is empty so that the field number can be the index. An entry equal to its own row means
// the key stays in that field.
const int navigation_table[11][5] = {
    {},
    {10, 2, 1, 1, 2},
    {1, 3, 2, 2, 3},
    {2, 5, 3, 4, 4},
    {2, 6, 3, 4, 5},
    {3, 7, 5, 6, 6},
    {4, 7, 5, 6, 7},
    {5, 8, 7, 7, 8},
    {7, 9, 8, 8, 9},
    {8, 10, 9, 9, 10},
    {9, 1, 10, 10, 1},
};

host::RunResult run_setup(testsupport::TempMachine& m, std::string_view keys, std::string* trace, uint32_t devices) {
    return m.run(setup_main, keys, "", trace, devices);
}

int field_at_cursor(const host::Snapshot& s) {
    struct Place { int row, col; };
    // These are the places where the cursor waits before anything is typed. Once digits have moved
    // it, as after "47" in field 5, the result is 0.
    const Place places[] = {{0, 11}, {2, 11}, {4, 13}, {4, 29}, {6, 18},
                            {6, 34}, {8, 16}, {10, 28}, {12, 28}, {14, 23}};
    for (int f = 0; f < 10; ++f)
        if (places[f].row == s.cursor_row && places[f].col == s.cursor_col) return f + 1;
    return 0;
}

int blinking_item(const host::Snapshot& s) {
    int found = 0;
    for (int item = 1; item <= 8; ++item) {
        // Items stand on every second row, and the cell in column 2 is tested. 8Fh is bright white
        // with the blink bit set and 07h is normal text; any other attribute makes the whole
        // result 0.
        uint8_t a = attr_at(s, 2 * (item - 1), 2);
        if (a == 0x8F) {
            if (found != 0) return 0;
            found = item;
        } else if (a != 0x07) {
            return 0;
        }
    }
    return found;
}

}  // namespace setup_test
