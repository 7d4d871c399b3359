// What the machine's configuration says about a coprocessor.
#pragma once
#include "conlib/flag.h"

namespace coprotest {

// Clear when the configuration says a coprocessor is installed: CMOS
// register 14h bit 1 on the AT class, the XT's switch otherwise.
conlib::Flag coprocessor_configured();

}  // namespace coprotest
