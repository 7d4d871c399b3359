// A machine in a temporary folder with a scripted host, for device tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>

#include "machine/config.h"
#include "machine/host_link.h"
#include "machine/machine.h"
#include "machine/video.h"
#include "platform/regs.h"
#include "tests/support/files.h"

namespace coretest {

// Keys the program waits for (`keys`) and keys typed ahead (`typeahead`,
// which a terminal would give to poll_key).
struct ScriptHost : machine::Host {
    std::deque<machine::Keystroke> keys;
    std::deque<machine::Keystroke> typeahead;
    int beeps = 0;
    uint64_t waited = 0;
    bool wait_key(machine::Machine&, machine::Keystroke& key) override {
        if (keys.empty()) return false;
        key = keys.front();
        keys.pop_front();
        return true;
    }
    bool poll_key(machine::Machine&, machine::Keystroke& key) override {
        if (typeahead.empty()) return false;
        key = typeahead.front();
        typeahead.pop_front();
        return true;
    }
    void busy_wait(machine::Machine&, uint64_t n) override { waited += n; }
    void beep(machine::Machine&) override { ++beeps; }

    void type(std::string_view text) {
        for (unsigned char c : text) keys.push_back({c, 0, false});
    }
    void extended(uint8_t scan) { keys.push_back({0, scan, false}); }
    void ctrl_break() { keys.push_back({0, 0, true}); }
};

using testsupport::read_file;
using testsupport::write_file;

// A temporary machine folder with whole-file helpers.
class TempFolder : public testsupport::TempDir {
public:
    const std::filesystem::path& dir() const { return path(); }
    void write(const std::string& name, const std::string& bytes) const { write_file(dir() / name, bytes); }
    std::string read(const std::string& name) const { return read_file(dir() / name); }
};

inline std::chrono::sys_seconds at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// The clock fixed at Friday 25 December 1987, 10:30:59.
inline machine::MachineConfig fixed_1987(machine::MachineConfig c) {
    c.fixed_clock = at(1987, 12, 25, 10, 30, 59);
    return c;
}

inline std::string cmos_image(uint8_t fill = 0) { return std::string(64, char(fill)); }

// A machine config in `dir`: no disks, no coprocessor, cmos.bin, the clock
// offset file and the printer output beside it, the host clock.
inline machine::MachineConfig make_config(const std::filesystem::path& dir) {
    machine::MachineConfig c;
    c.folder = dir;
    c.cmos_file = dir / "cmos.bin";
    c.clock_offset_file = dir / "clock-offset";
    c.printer_output = dir / "printer.txt";
    c.fpu_kind = machine::FpuKind::none;
    return c;
}
inline machine::MachineConfig make_config(const TempFolder& folder) { return make_config(folder.dir()); }

// A machine on a fresh folder with a 64-byte cmos.bin, its host and its trace.
struct CoreMachine {
    TempFolder folder;
    ScriptHost host;
    std::ostringstream trace;
    std::unique_ptr<machine::Machine> m;
    std::unique_ptr<machine::MachineScope> scope;

    explicit CoreMachine(machine::MachineConfig (*adjust)(machine::MachineConfig) = nullptr) {
        folder.write("cmos.bin", cmos_image());
        machine::MachineConfig c = make_config(folder);
        if (adjust) c = adjust(c);
        m = std::make_unique<machine::Machine>(c);
        m->set_host(&host);
        m->trace().set_output(&trace);
        scope = std::make_unique<machine::MachineScope>(*m);
    }

    machine::Video& video() { return m->video(); }
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < machine::Video::cols; ++c) s += char(m->video().cell(r, c).ch);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::string take_trace() {
        std::string t = trace.str();
        trace.str("");
        return t;
    }
};

// Runs `f` and gives the reason it ended the program by; fails when it returns.
template <class F>
machine::ProgramEnd ends_program(F&& f) {
    try {
        f();
    } catch (const machine::ProgramEnd& end) {
        return end;
    }
    ADD_FAILURE() << "the program did not end";
    return {machine::EndReason::dos_exit, -1};
}

}  // namespace coretest
