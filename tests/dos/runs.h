// One key script, run on the virtual AT and under DOSBox through
// `pcmachine run`, with the snapshots of both.
#pragma once
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace dostest {

struct Shot {
    std::string when;
    std::array<std::string, 25> rows;   // 80 glyphs each (UTF-8)
    std::array<std::string, 25> attrs;  // 160 hex digits each
    int row = 0, col = 0, mode = 0;
    bool operator==(const Shot&) const = default;
};

// gtest shows a snapshot by its rows.
inline void PrintTo(const Shot& s, std::ostream* os) {
    *os << s.when << " cursor " << s.row << "," << s.col << " mode " << s.mode;
}

struct Screens {
    int status = -1;
    std::vector<Shot> shots;
    std::string err;
};

// A machine folder made by `pcmachine create DIR ARGS...`.
void create_folder(const testsupport::TempDir& dir, const std::vector<std::string>& args);

// `options`: host options before the keys (--clock ...).
Screens run_on_vat(const std::string& program, const testsupport::TempDir& dir, const std::string& keys,
                   const std::vector<std::string>& tail = {}, const std::vector<std::string>& options = {});
Screens run_on_dosbox(const std::string& program, const testsupport::TempDir& dir, const std::string& keys,
                      const std::vector<std::string>& tail = {}, const std::vector<std::string>& options = {});

// The snapshot lines of a --screen file.
std::vector<Shot> read_shots(const std::string& jsonl);

// `text` padded with blanks to 80 columns.
std::string row_text(const std::string& text);

// The cells where two runs differ, one line each, for a failure message.
std::string differences(const std::vector<Shot>& expected, const std::vector<Shot>& actual);

}  // namespace dostest
