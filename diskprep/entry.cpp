#include "diskprep/diskprep.h"

// Placeholder until the program is built.
int diskprep_main(std::string_view) { return 0; }
