/*
 * Passes the program's name and coprotest_main to the host's runner.
 */
#include "coprotest/coprotest.h"
#include "host/run.h"

int main(int argc, char** argv) {
    return host::run_program({"coprotest", coprotest_main, true}, argc, argv);
}
