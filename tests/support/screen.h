// The cells of a screen snapshot as tests read them.
#pragma once
#include <string>

#include "host/snapshot.h"

namespace testsupport {

// A row as the cells hold it (one byte a cell), trailing blanks cut.
inline std::string row_text(const host::Snapshot& s, int row) {
    std::string t = s.raw_rows[size_t(row)];
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

}  // namespace testsupport
