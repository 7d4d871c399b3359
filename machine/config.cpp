#include "machine/config.h"
namespace machine {
std::optional<PrinterState> parse_printer_state(std::string_view) { return PrinterState{}; }
std::string printer_state_name(const PrinterState&) { return "ready"; }
}  // namespace machine
