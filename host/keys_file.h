// A --keys-file read whole, with the checks every runner of the programs
// makes: no folder, nothing larger than a key script can be.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace host {

// No key script comes near this; a device that never ends (/dev/zero)
// or a file made by mistake stops here instead of filling the memory.
inline constexpr size_t keys_file_limit = size_t(1) << 20;

// The line that refuses keys from `source` (a file's name, "standard
// input") that run past keys_file_limit.
std::string keys_too_long(const std::string& source);

// The file's text; nullopt with `refusal` set to the one line that says
// why not ("FILE: cannot read the keys (it is a folder)"). A pipe is read
// (--keys-file <(...)).
std::optional<std::string> read_keys_file(const std::string& path, std::string& refusal);

}  // namespace host
