// The engines that `pcmachine run` knows, by name.
#include "tools/pcmachine/engines/engine.h"

namespace pcmachine {

std::unique_ptr<Engine> make_dosbox_engine();

std::unique_ptr<Engine> make_engine(const std::string& name) {
    if (name == "dosbox") return make_dosbox_engine();
    return nullptr;
}

std::string engine_names() { return "dosbox"; }

}  // namespace pcmachine
