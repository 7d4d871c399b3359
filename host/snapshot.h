// Screen snapshots beyond the JSON line: the plain text of stdin mode.
#pragma once
#include <string>

#include "host/headless.h"

namespace host {

// The screen as 25 lines of glyphs (UTF-8), each without trailing blanks.
std::string screen_text(const Snapshot& snap);

}  // namespace host
