// Text from outside (names, key scripts, file contents) as it may stand in
// a one-line message: control characters shown escaped, never sent to the
// terminal as they are.
#pragma once
#include <string>
#include <string_view>

namespace folder {

// "\n", "\r", "\t" for those, "\xHH" for every other control character
// (00h-1Fh, 7Fh); everything else as it is.
std::string escaped(std::string_view text);

}  // namespace folder
