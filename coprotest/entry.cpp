#include "coprotest/coprotest.h"

// Placeholder until the program is built.
int coprotest_main(std::string_view) { return 0; }
