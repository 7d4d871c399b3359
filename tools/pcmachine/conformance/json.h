// Just enough JSON for what conformance reads back: its own reports, and
// the snapshot lines of `pcmachine run`. Numbers and literals are kept as
// their text; a \u escape outside ASCII reads as '?'.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pcmachine::conformance {

struct JsonValue {
    enum class Kind { string, number, literal, array, object } kind = Kind::string;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    const JsonValue* member(std::string_view key) const;
};

struct JsonError {
    std::string message;
};

// The one value `text` holds; throws JsonError.
JsonValue parse_json(std::string_view text);

}  // namespace pcmachine::conformance
