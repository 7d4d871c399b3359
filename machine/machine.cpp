#include "machine/machine.h"

#include "machine/cmos.h"
#include "machine/clock.h"
#include "machine/disk_controller.h"
#include "machine/dos_console.h"
#include "machine/fpu.h"
#include "machine/keyboard.h"
#include "machine/printer.h"
#include "machine/system.h"
#include "machine/video.h"

namespace machine {

void end_program(EndReason reason, int code) { throw ProgramEnd{reason, code}; }

Machine::Machine(const MachineConfig& config) : config_(config) {
    // The state files load in this order, so the first fault of a folder
    // is the one reported.
    video_ = std::make_unique<Video>(trace_, config_.video);
    keyboard_ = std::make_unique<Keyboard>(trace_, link_);
    dos_ = std::make_unique<DosConsole>(trace_, *video_, *keyboard_, link_);
    cmos_file_ = open_cmos_file(config_.cmos_file);
    clock_ = std::make_unique<Clock>(trace_, config_.clock_offset_file, config_.fixed_clock);
    cmos_ = std::make_unique<Cmos>(*clock_, *cmos_file_);
    clock_->on_set([this] { cmos_->clock_changed(); });
    disks_ = std::make_unique<DiskController>(trace_, config_);
    if (!config_.printer_output.empty())
        printer_output_ = std::make_unique<AppendFileStorage>(config_.printer_output);
    printer_ = std::make_unique<Printer>(trace_, config_.printer_state, printer_output_.get());
    fpu_ = make_fpu(trace_, config_);
    system_ = std::make_unique<System>(trace_, link_, *cmos_, config_);
    // Only now that everything has loaded: the clock registers of the
    // CMOS image take the clock's time (a failed load changes no file).
    cmos_->clock_changed();
}

// The clock ran on during the run: the file's clock registers take the
// time it stopped at, so the image between runs is the chip as last seen.
Machine::~Machine() { cmos_->clock_changed(); }

void Machine::waiting_for_key() {
    trace_.flush();
    disks_->forget_file_state();
}

bool Machine::Link::wait_key(Keystroke& key) {
    m_.waiting_for_key();
    return m_.host_ && m_.host_->wait_key(m_, key);
}

bool Machine::Link::poll_key(Keystroke& key) { return m_.host_ && m_.host_->poll_key(m_, key); }

void Machine::Link::busy_wait(uint64_t iterations) {
    if (m_.host_) m_.host_->busy_wait(m_, iterations);
}

void Machine::Link::beep() {
    if (m_.host_) m_.host_->beep(m_);
}

MachineScope::MachineScope(Machine& m) : previous_(Machine::current_) { Machine::current_ = &m; }
MachineScope::~MachineScope() { Machine::current_ = previous_; }

}  // namespace machine
