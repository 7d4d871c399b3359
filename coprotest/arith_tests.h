// The ten arithmetic tests of one pass, all exceptions masked.
#pragma once
#include "conlib/flag.h"

namespace coprotest {

// Runs tests 1 to 10 in order and stops at the first that fails: flag set
// then. Test 1 follows the initialisation check directly; the others
// clear the exceptions first.
conlib::Flag run_tests();

}  // namespace coprotest
