#include "diskprep/diskprep.h"
#include "host/run.h"

int main(int argc, char** argv) {
    return host::run_program({"diskprep", diskprep_main, false, "prepare the fixed disks of a virtual AT at the lowest level"}, argc, argv);
}
