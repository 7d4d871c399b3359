#include "conlib/printout.h"
