#include "tools/pcmachine/conformance/plan.h"

namespace pcmachine::conformance {

std::string part_keys(probe::Part part) {
    std::string keys;
    int rows = 0;
    auto page = [&] {
        keys += "<snap>";
        keys += probe::page_key;
        rows = 0;
    };
    for (const probe::Entry& e : probe::catalogue) {
        if (e.part != part) continue;
        if (!e.name) {
            if (rows > 0) page();
            continue;
        }
        keys += e.keys;
        if (++rows == probe::page_rows) page();
    }
    return keys;
}

namespace {
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

void read_page(const std::array<std::string, 25>& rows, Answers& answers) {
    for (int r = 0; r < probe::page_rows; ++r) {
        const std::string line = trimmed(rows[size_t(r)]);
        if (line.empty()) continue;
        const size_t blank = line.find(' ');
        const std::string name = line.substr(0, blank);
        answers[name] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
}

std::string ending_answer(int exit_status, bool restarted, const std::string& scratch_row) {
    std::string shown = trimmed(scratch_row);
    for (char& c : shown)
        if (c == ' ') c = '_';
    const std::string end = restarted ? "restart" : exit_status == 130 ? "break" : "exit-" + std::to_string(exit_status);
    return "end=" + end + (shown.empty() ? "" : " row=" + shown);
}

}  // namespace pcmachine::conformance
