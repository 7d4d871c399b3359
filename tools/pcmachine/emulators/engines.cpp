// The engines that `pcmachine run` knows, by name.
#include "tools/pcmachine/emulators/engine.h"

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

}  // namespace pcmachine
