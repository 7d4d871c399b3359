// toml++'s parser and printers, compiled once here (its single-unit form),
// so that no program loads it as a shared object when it starts.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
