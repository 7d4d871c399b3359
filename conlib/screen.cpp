#include "conlib/screen.h"
