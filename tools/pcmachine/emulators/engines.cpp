// The engines that `pcmachine run` knows, by name.
#include "tools/pcmachine/emulators/engine.h"

#include <cstdlib>

#include "tools/pcmachine/emulators/emulator_args.h"

namespace pcmachine {

std::unique_ptr<Engine> make_dosbox_engine();
std::unique_ptr<Engine> make_qemu_engine();
std::unique_ptr<Engine> make_bochs_engine();

std::unique_ptr<Engine> make_engine(const std::string& name) {
    if (name == "dosbox") return make_dosbox_engine();
    if (name == "qemu") return make_qemu_engine();
    if (name == "bochs") return make_bochs_engine();
    return nullptr;
}

std::string engine_names() { return "dosbox, qemu, bochs"; }

// Just QEMU's program is named otherwise than its engine; an unknown name comes back unchanged.
std::string emulator_program(const std::string& engine) { return engine == "qemu" ? qemu_program : engine; }

std::chrono::seconds scripted_run_limit() {
    const char* text = std::getenv("PCMAINT_RUN_LIMIT");
    char* end = nullptr;
    const long seconds = text && *text ? std::strtol(text, &end, 10) : 0;
    // Whole seconds from 1 to 86400 count. "90s" leaves `end` on the "s" and an overflow gives
    // LONG_MAX, so both fall back to 30 minutes, as does an unset or empty variable.
    if (seconds > 0 && seconds <= 24 * 3600 && end && *end == 0) return std::chrono::seconds(seconds);
    return std::chrono::minutes(30);
}

std::string limit_text(std::chrono::milliseconds limit) {
    const long ms = long(limit.count());
    // The largest unit that divides evenly wins: 120000 gives "2 minutes", 90000 "90 seconds",
    // 1500 "1500 ms"; zero reads "0 minutes".
    if (ms % 60000 == 0) return std::to_string(ms / 60000) + (ms == 60000 ? " minute" : " minutes");
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    return std::to_string(ms) + " ms";
}

}  // namespace pcmachine
