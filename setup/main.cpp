#include "setup/setup.h"
#include "host/run.h"

int main(int argc, char** argv) {
    return host::run_program({"setup", setup_main, false, "show and change the CMOS configuration and clock of a virtual AT"}, argc, argv);
}
