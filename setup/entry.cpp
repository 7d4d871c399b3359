#include "setup/form.h"
#include "setup/setup.h"

// No command tail of its own; the program ends through the machine.
int setup_main(std::string_view) { setup::run_setup(); }
