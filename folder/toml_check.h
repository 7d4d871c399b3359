// A look at machine.toml before the TOML parser reads it. toml++ 3.3.0
// (Debian's) reaches an unreachable point when it tests some non-ASCII
// characters for whitespace, and a build of it with assertions stops on
// a table header without a key; what leads there is found here first.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace folder {

struct TomlFault {
    size_t line = 0, column = 0;  // from 1; the column counts characters
    std::string what;             // "a table header without a key"
};

// Refused: a non-ASCII character outside strings and comments (never
// valid TOML), one after a backslash in a multi-line basic string (after
// a line-ending backslash, once blanks and line breaks are skipped, the
// one valid TOML this refuses), and a table header without a key.
std::optional<TomlFault> toml_parser_hazard(std::string_view text);

}  // namespace folder
