// The conformance report: one row a probe, one column an engine, each
// engine's answer set against the virtual AT's. Pure: answers in, text out.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pcmachine/conformance/plan.h"

namespace pcmachine::conformance {

inline constexpr const char* as_the_at = "as the AT";
inline constexpr const char* unexplained = "unexplained";

struct EngineAnswers {
    std::string engine;
    Answers answers;
};

struct Cell {
    enum class Verdict { same, differs, missing };
    Verdict verdict = Verdict::same;
    std::string answer;   // the engine's record after the name
    std::string differs;  // "ah=01 (AT 00), cf=1 (AT 0)"
    std::string reason;   // the known reason, else "unexplained"
};

struct Row {
    std::string probe;
    std::string reference;  // the virtual AT's answer
    std::vector<Cell> cells;
};

struct Report {
    std::vector<std::string> engines;
    std::vector<Row> rows;
};

// The fields of `other` that are not the same in `at`, each with the AT's
// value; a field only one of them has stands as "-".
std::string differences(std::string_view at, std::string_view other);

// What the project knows of why an engine answers a probe differently;
// nullopt when it knows nothing.
std::optional<std::string> known_reason(std::string_view engine, std::string_view probe);

// The rows in the catalogue's order, then any probe only an engine gave.
Report compare(const Answers& at, const std::vector<EngineAnswers>& engines);

std::string render_text(const Report& report);
std::string render_markdown(const Report& report);
std::string render_json(const Report& report);

// A report as render_json wrote it; nullopt and `error` set otherwise.
std::optional<Report> parse_report(std::string_view json, std::string& error);

// Each answer of `now` that is not the one `before` kept, as
// "PROBE on ENGINE: was \"...\", now \"...\"" (ENGINE "the AT" for the
// reference); probes or engines that only one of them has are not counted.
std::vector<std::string> changed_answers(const Report& before, const Report& now);

}  // namespace pcmachine::conformance
