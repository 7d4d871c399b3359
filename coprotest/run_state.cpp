#include "coprotest/run_state.h"

namespace coprotest {

RunState run_state;

}  // namespace coprotest
