// Text from outside (names, key scripts, file contents) as it may stand in
// a one-line message: control characters shown escaped, never sent to the
// terminal as they are.
#pragma once
#include <string>
#include <string_view>

namespace folder {

// "\n", "\r", "\t" for those, "\xHH" for every other control character
// (00h-1Fh, 7Fh, and U+0080-U+009F's two bytes) and for every byte that is
// not part of well-formed UTF-8; other characters as they are.
std::string escaped(std::string_view text);

}  // namespace folder
