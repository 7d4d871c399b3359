// Runs a piece of test code as the program of a headless run, so that
// library calls meet a machine with scripted keys.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "host/headless.h"
#include "tests/support/screen.h"
#include "tests/support/temp_machine.h"

namespace conlibtest {

inline std::function<void()>& program_body() {
    static std::function<void()> body;
    return body;
}

inline int run_body(std::string_view) {
    program_body()();
    return 0;
}

inline host::RunResult run(testsupport::TempMachine& tm, std::function<void()> body, std::string_view keys,
                           std::string* trace = nullptr, uint32_t devices = 0x3FF) {
    program_body() = std::move(body);
    host::RunResult r = tm.run(run_body, keys, "", trace, devices);
    program_body() = nullptr;
    return r;
}

using testsupport::row_text;

// The attribute of one cell.
inline int attr_at(const host::Snapshot& s, int row, int col) {
    return std::stoi(s.attrs[size_t(row)].substr(size_t(col) * 2, 2), nullptr, 16);
}

}  // namespace conlibtest
