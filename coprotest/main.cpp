/*
 * Passes coprotest_main to the host runner and returns the runner's result.
 */
#include "coprotest/coprotest.h"
#include "host/run.h"

int main(int argc, char** argv) {
    return host::run_program({"coprotest", coprotest_main, true, "test the 80287 coprocessor of a virtual AT"}, argc, argv);
}
