#include "setup/setup.h"

// Placeholder until the program is built.
int setup_main(std::string_view) { return 0; }
