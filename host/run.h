// A program as a Linux process: options, folder, lock, driver, exit status.
#pragma once
#include <string_view>

#include "host/headless.h"

namespace host {

struct ProgramInfo {
    std::string_view name;    // "diskprep", "setup", "coprotest"
    ProgramMain main;
    bool takes_tail;          // coprotest: the remaining words form the DOS command tail
    std::string_view purpose = "";  // the help's first line: what the program does
};

// The whole process: returns the exit status.
int run_program(const ProgramInfo& program, int argc, char** argv);

}  // namespace host
