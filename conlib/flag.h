// The one-bit result of an operation with two outcomes: clear for success
// or the first alternative, set for failure or the second.
#pragma once

namespace conlib {

enum class Flag : bool { clear = false, set = true };

}  // namespace conlib
