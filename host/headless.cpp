#include "host/headless.h"
namespace host {
std::string Snapshot::to_json() const { return "{}"; }
Snapshot take_snapshot(machine::Machine&, std::string_view when) { Snapshot s; s.when = when; return s; }
RunResult run_headless(machine::Machine&, ProgramMain, std::string_view, std::string_view) { return {}; }
}  // namespace host
