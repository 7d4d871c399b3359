// A wrong command line or key script: exit status 64.
#pragma once
#include <string>

namespace host {

// Thrown for a usage error: an unknown key name, an unknown host option
// and the like; the message is the line that refuses it.
struct UsageError {
    std::string message;
    bool names_a_key = false;  // an unknown key name: the key table is the help
};

}  // namespace host
