// The machine's trace as tests read it: one JSON object a line, "dev"
// first, integers, strings, the "ret" object and the "ids" array.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class TraceLine {
public:
    // One line of the trace; a line that is no JSON object gives no fields.
    explicit TraceLine(std::string_view line);

    std::string dev() const { return text("dev"); }
    bool is(std::string_view device) const { return dev() == device; }
    bool has(std::string_view key) const;
    // An integer value; `missing` when the key is absent or no integer.
    long num(std::string_view key, long missing = -1) const;
    // A string value without its quotes; "" when absent.
    std::string text(std::string_view key) const;
    // A value as it stands in the line (an array or object as JSON).
    std::string raw(std::string_view key) const;
    // The registers the call gave back.
    TraceLine ret() const { return TraceLine(raw("ret")); }
    // The keys and their raw values, in the line's order.
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// The lines of a trace, of one device only when `dev` is given.
std::vector<TraceLine> read_trace(std::string_view trace, std::string_view dev = {});

}  // namespace testsupport
