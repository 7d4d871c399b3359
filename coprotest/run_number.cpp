/*
 * Folds the command tail's digits into one 16-bit number: "1x2" gives 12, "65537" wraps to 1.
 */
#include "coprotest/run_number.h"

namespace coprotest {

uint16_t read_run_number(std::string_view tail) {
    uint16_t number = 0;
    for (char c : tail) {
        if (c == '\r' || c == '\0') break;
        if (c < '0' || c > '9') continue;
        number = uint16_t(number * 10 + (c - '0'));
    }
    return number;
}

}  // namespace coprotest
