#include "conlib/queries.h"
