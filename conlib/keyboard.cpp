#include "conlib/keyboard.h"
