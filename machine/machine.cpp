#include "machine/machine.h"

#include <cassert>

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

namespace {
thread_local Machine* current_machine = nullptr;
}

void end_program(EndReason reason, int code) { throw ProgramEnd{reason, code}; }

Machine::Machine(const MachineConfig& config) : config_(config) {
    video_ = std::make_unique<Video>(*this, config_);
    keyboard_ = std::make_unique<Keyboard>(*this, config_);
    dos_ = std::make_unique<DosConsole>(*this, config_);
    cmos_ = std::make_unique<Cmos>(*this, config_);
    clock_ = std::make_unique<Clock>(*this, config_);
    disks_ = std::make_unique<DiskController>(*this, config_);
    printer_ = std::make_unique<Printer>(*this, config_);
    fpu_ = make_fpu(*this, config_);
    system_ = std::make_unique<System>(*this, config_);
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

Machine& Machine::current() {
    assert(current_machine && "no current machine");
    return *current_machine;
}

Machine* Machine::current_or_null() { return current_machine; }

MachineScope::MachineScope(Machine& m) : previous_(current_machine) { current_machine = &m; }
MachineScope::~MachineScope() { current_machine = previous_; }

}  // namespace machine
