/*
 * Converts a printer's state to and from its text form; the text printer_state_name gives for a
 * listed mode is read back by parse_printer_state as that same mode.
 */
#include "machine/config.h"

#include <charconv>

namespace machine {

namespace {
constexpr std::string_view fails_after_prefix = "fails-after:";
}

// "fails-after:N": N decimal digits only (no sign, no blanks), up to 2^32-1.
std::optional<PrinterState> parse_printer_state(std::string_view text) {
    if (text == "ready") return PrinterState{PrinterMode::ready, 0};
    if (text == "offline") return PrinterState{PrinterMode::offline, 0};
    if (text == "paper-out") return PrinterState{PrinterMode::paper_out, 0};
    if (text.substr(0, fails_after_prefix.size()) != fails_after_prefix) return std::nullopt;
    std::string_view digits = text.substr(fails_after_prefix.size());
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    uint32_t n = 0;
    auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Both tests are needed: from_chars stops without an error at the first character that is no
    // digit, so "12x" gives n = 12 with `end` at the x, while 4294967296 sets `err` for not
    // fitting in 32 bits.
    if (err != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return PrinterState{PrinterMode::fails_after, n};
}

std::string printer_state_name(const PrinterState& state) {
    switch (state.mode) {
    case PrinterMode::ready: return "ready";
    case PrinterMode::offline: return "offline";
    case PrinterMode::paper_out: return "paper-out";
    case PrinterMode::fails_after: return "fails-after:" + std::to_string(state.fails_after);
    }
    return "ready";
}

}  // namespace machine
