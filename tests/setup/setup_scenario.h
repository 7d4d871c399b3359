// Whole runs of setup on a temporary machine: CMOS images, screen cells,
// and the port and clock calls of the trace.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless.h"
#include "tests/support/screen.h"
#include "tests/support/temp_machine.h"

namespace setup_test {

using CmosImage = std::array<uint8_t, 64>;

// A valid configuration: A 2HD, B 2D, C type 2, no D, colour card in 80
// columns, 640 KB base, 384 KB extended, a coprocessor; checksum sealed.
CmosImage base_cmos();
// Writes the checksum of 10h-2Dh into 2Eh/2Fh.
void seal(CmosImage& regs);

testsupport::MachineOptions options_with(const CmosImage& cmos, uint8_t rom_byte = 0x32);

constexpr uint32_t trace_clock = 1u << 5;
constexpr uint32_t trace_port = 1u << 6;
constexpr uint32_t trace_system = 1u << 9;

struct PortOp {
    bool out;
    int port;
    int value;
    bool operator==(const PortOp&) const = default;
};
// The trace lines of one device (every device for ""), in order, and a
// number of one line (-1 when the key is absent).
std::vector<std::string_view> trace_lines(const std::string& trace, std::string_view dev);
long trace_number(std::string_view line, std::string_view key);

std::vector<PortOp> port_ops(const std::string& trace);
// The register writes (select, then data) of a list of port operations.
struct RegWrite {
    int reg;
    int value;
    bool operator==(const RegWrite&) const = default;
};

struct ClockCall {
    int ah, ch, cl, dh, dl;
    bool operator==(const ClockCall&) const = default;
};
std::vector<ClockCall> clock_calls(const std::string& trace, int ah);

// The characters of row `row` from `col`, `len` cells, raw.
std::string cells(const host::Snapshot& s, int row, int col, int len);
uint8_t attr_at(const host::Snapshot& s, int row, int col);
// Row text without trailing blanks.
using testsupport::row_text;

// A key name typed n times, and the Enters that walk from the date field
// to `field` in reading order.
std::string repeat_key(std::string_view key, int n);
inline std::string path_to(int field) { return repeat_key("<Enter>", field - 1); }

// Where each key leads, by field (1-10): Up, Down, Left, Right, Enter.
extern const int navigation_table[11][5];

// Runs setup_main with these keys.
host::RunResult run_setup(testsupport::TempMachine& m, std::string_view keys, std::string* trace = nullptr,
                          uint32_t devices = trace_port | trace_clock | trace_system);

// The field the program is in, by the cursor where the handler waits.
int field_at_cursor(const host::Snapshot& s);
// The item whose number blinks; 0 when none or more than one does.
int blinking_item(const host::Snapshot& s);

}  // namespace setup_test
