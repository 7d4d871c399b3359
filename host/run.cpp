#include "host/run.h"
namespace host {
int run_program(const ProgramInfo&, int, char**) { return 0; }
}  // namespace host
