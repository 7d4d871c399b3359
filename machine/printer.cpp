#include "machine/printer.h"


// Status bytes as the BIOS reads them off the port (bit 7 not busy, 6
// acknowledge, 5 out of paper, 4 selected, 3 I/O error, 0 time-out):
// - ready: not busy and selected, 90h.
// - offline: the printer still answers select but raises its error line
//   and stays busy, 18h.
// - paper-out: paper end and error raised, busy, 38h.
// - fails-after:N: after N bytes the printer stays busy and the BIOS gives
//   up waiting for it, 11h (time-out, selected), for every function.
// A byte sent while offline or out of paper is not taken and the BIOS's
// wait for the busy line ends in a time-out too (19h, 39h). Function 01h
// gives the status after the initialisation pulse; it does not put an
// offline printer on line, nor does it restart a printer that failed.
// Printers other than 0 have no port: every function gives the time-out
// alone, 01h, so no caller takes them for ready.

namespace machine {

namespace {
constexpr uint8_t ready_status = 0x90;
constexpr uint8_t offline_status = 0x18;
constexpr uint8_t paper_out_status = 0x38;
constexpr uint8_t failed_status = 0x11;
constexpr uint8_t time_out = 0x01;
constexpr uint8_t io_error = 0x08;
}  // namespace

Printer::Printer(Trace& trace, const PrinterState& state, Storage* output)
    : trace_(trace), state_(state), output_(output) {}

void Printer::set_state(const PrinterState& s) {
    state_ = s;
    taken_ = 0;
}

bool Printer::ready() const {
    switch (state_.mode) {
    case PrinterMode::ready:
        return true;
    case PrinterMode::fails_after:
        return taken_ < state_.fails_after;
    default:
        return false;
    }
}

uint8_t Printer::status() const {
    if (ready()) return ready_status;
    switch (state_.mode) {
    case PrinterMode::offline:
        return offline_status;
    case PrinterMode::paper_out:
        return paper_out_status;
    default:
        return failed_status;
    }
}

uint8_t Printer::print(uint8_t ch) {
    if (!ready()) return status() | time_out;
    if (output_ && !output_->write(output_->size(), std::span<const uint8_t>(&ch, 1)))
        return ready_status | io_error;  // the output file failed: the byte is not taken
    // A byte taken is answered as taken, even the last one a failing
    // printer takes: it stops being ready from the next call on.
    ++taken_;
    return ready_status;
}

void Printer::int17(platform::Regs& r) {
    const uint8_t function = r.ah;
    uint8_t result = time_out;
    if (r.dx() == 0) {
        switch (function) {
        case 0x00:
            result = print(r.al);
            break;
        case 0x01:
        case 0x02:
            result = status();
            break;
        default:
            result = status();  // no other function: the port status as it stands
            break;
        }
    }
    r.ah = result;
    if (trace_.on(Device::printer))
        trace_.line(Device::printer).num("ah", function).num("al", r.al).num("status", result);
}

}  // namespace machine
