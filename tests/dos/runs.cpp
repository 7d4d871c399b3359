/*
 * Runs a program on a machine folder with a key script, on the virtual AT or under DOSBox, and
 * turns the result into values a test can compare. Both runners have the snapshots written to a
 * file as JSON lines, parse it once the process has ended, and return the same Screens, so either
 * can be held against the other. The parsing searches for keys as plain text and relies on the
 * writer's compact form, with no blanks around the colons.
 */
#include "tests/dos/runs.h"

#include <sstream>

#include "tests/support/process.h"

namespace dostest {

using testsupport::TempDir;

namespace {

// The JSON string starting at `at` (the opening quote); `at` moves past it.
std::string json_string(const std::string& s, size_t& at) {
    // A backslash is dropped and the character after it taken as it stands, so an escaped quote
    // does not end the string. On return `at` is one past the closing quote, where json_strings
    // looks for the next string.
    std::string out;
    for (++at; at < s.size() && s[at] != '"'; ++at) {
        if (s[at] == '\\') ++at;
        out += s[at];
    }
    ++at;
    return out;
}

// Fills `out` from the array under `key`, and leaves it alone if the key is missing. The array
// must hold at least N strings, because the search for the next opening quote does not stop at the
// closing bracket.
template <size_t N>
void json_strings(const std::string& line, const std::string& key, std::array<std::string, N>& out) {
    size_t at = line.find("\"" + key + "\":[");
    if (at == std::string::npos) return;
    at = line.find('"', at + key.size() + 3);
    for (size_t i = 0; i < N; ++i) {
        out[i] = json_string(line, at);
        at = line.find('"', at);
        if (at == std::string::npos) return;
    }
}

// Gives -1 if the key is missing. The number ends at the first character that is not a digit, so
// "cursor":[9,20] gives 9.
int json_int_after(const std::string& line, const std::string& key) {
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

}  // namespace

std::vector<Shot> read_shots(const std::string& jsonl) {
    std::vector<Shot> shots;
    for (const std::string& line : testsupport::lines(jsonl)) {
        if (line.empty()) continue;
        Shot s;
        size_t at = line.find("\"when\":");
        if (at != std::string::npos) {
            // Seven is the length of "when": with its quotes and colon, so `at` lands on the
            // value's opening quote, as json_string needs.
            at += 7;
            s.when = json_string(line, at);
        }
        json_strings(line, "rows", s.rows);
        json_strings(line, "attrs", s.attrs);
        s.row = json_int_after(line, "\"cursor\":[");
        // The column follows the first comma after the cursor's bracket: 20 in [9,20]. Without a
        // cursor both searches find nothing, and the column is -1 like the row.
        const size_t comma = line.find(',', line.find("\"cursor\":["));
        s.col = comma == std::string::npos ? -1 : std::stoi(line.substr(comma + 1));
        s.mode = json_int_after(line, "\"mode\":");
        shots.push_back(s);
    }
    return shots;
}

void create_folder(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> a = {"create", dir.str()};
    a.insert(a.end(), args.begin(), args.end());
    const auto r = testsupport::run_process(testsupport::built_file("tools/pcmachine/pcmachine"), a);
    // Throwing ends the calling test, where a gtest assertion would only leave this helper and let
    // the test run on without its folder.
    if (r.status != 0) throw std::runtime_error("pcmachine create failed: " + r.err);
}

Screens run_on_vat(const std::string& program, const TempDir& dir, const std::string& keys,
                   const std::vector<std::string>& tail, const std::vector<std::string>& options) {
    // The screen file gets a folder of its own, so that it does not turn up among the machine's
    // files.
    TempDir out;
    const std::string screen = (out.path() / "screen.jsonl").string();
    std::vector<std::string> a = {"--machine", dir.str(), "--keys", keys, "--screen", screen};
    a.insert(a.end(), options.begin(), options.end());
    if (!tail.empty()) a.push_back("--");
    a.insert(a.end(), tail.begin(), tail.end());
    const auto r = testsupport::run_process(testsupport::built_program(program), a);
    return {r.status, read_shots(testsupport::read_file(screen)), r.err};
}

// Here the status and the error text are those of `pcmachine run`, and `options` are its options,
// such as --write.
Screens run_on_dosbox(const std::string& program, const TempDir& dir, const std::string& keys,
                      const std::vector<std::string>& tail, const std::vector<std::string>& options) {
    TempDir out;
    const std::string screen = (out.path() / "screen.jsonl").string();
    std::vector<std::string> a = {"run", dir.str(), "--engine", "dosbox", program, "--keys", keys, "--screen", screen};
    a.insert(a.end(), options.begin(), options.end());
    if (!tail.empty()) a.push_back("--");
    a.insert(a.end(), tail.begin(), tail.end());
    const auto r = testsupport::run_process(testsupport::built_file("tools/pcmachine/pcmachine"), a);
    return {r.status, read_shots(testsupport::read_file(screen)), r.err};
}

// The size counts bytes and may be at most 80: above that the subtraction wraps round. A glyph of
// several bytes would leave the row too short in cells.
std::string row_text(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Only words the failure message, as the callers compare the shots themselves. If the counts
// differ, that is said first, and the shots both lists have are still compared.
std::string differences(const std::vector<Shot>& expected, const std::vector<Shot>& actual) {
    std::ostringstream o;
    if (expected.size() != actual.size())
        o << "snapshots: expected " << expected.size() << ", got " << actual.size() << "\n";
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        const Shot& e = expected[i];
        const Shot& a = actual[i];
        if (e.when != a.when) o << "shot " << i << " when: " << e.when << " / " << a.when << "\n";
        if (e.row != a.row || e.col != a.col)
            o << "shot " << i << " cursor: " << e.row << "," << e.col << " / " << a.row << "," << a.col << "\n";
        if (e.mode != a.mode) o << "shot " << i << " mode: " << e.mode << " / " << a.mode << "\n";
        for (size_t r = 0; r < 25; ++r) {
            if (e.rows[r] != a.rows[r])
                o << "shot " << i << " row " << r << ":\n  expected |" << e.rows[r] << "|\n  got      |" << a.rows[r] << "|\n";
            if (e.attrs[r] != a.attrs[r])
                o << "shot " << i << " attrs " << r << ":\n  expected |" << e.attrs[r] << "|\n  got      |" << a.attrs[r] << "|\n";
        }
    }
    return o.str();
}

}  // namespace dostest
