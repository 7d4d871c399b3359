// A machine in a temporary folder with a scripted host, for device tests.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "machine/config.h"
#include "machine/host_link.h"
#include "machine/machine.h"
#include "machine/video.h"
#include "platform/regs.h"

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

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("pcmaint-core-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path dir_;
};

inline std::string cmos_image(uint8_t fill = 0) { return std::string(64, char(fill)); }

// A machine config in `folder`: no disks, cmos.bin and the clock offset
// file beside it, the clock fixed unless asked otherwise.
inline machine::MachineConfig make_config(const TempFolder& folder) {
    machine::MachineConfig c;
    c.folder = folder.dir();
    c.cmos_file = folder.dir() / "cmos.bin";
    c.clock_offset_file = folder.dir() / "clock-offset";
    c.printer_output = folder.dir() / "printer.txt";
    c.fpu_kind = machine::FpuKind::none;
    return c;
}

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
