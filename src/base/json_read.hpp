#pragma once
// Reading JSON that comes from outside (service replies, stored credentials)
// into a generic value, with the reader's error text as the failure.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tavro {

using JsonValue = nlohmann::json;

Result<JsonValue> parse_json(std::string_view text);

// For texts that hold secrets: the error keeps its position and reason but
// never quotes the text it was reading.
Result<JsonValue> parse_secret_json(std::string_view text);

// A member of an object, or null when the value is not an object or lacks it.
const JsonValue* json_member(const JsonValue& value, const char* key);
std::optional<std::string> json_string_member(const JsonValue& value, const char* key);

// Compact JSON text; never throws (ill-formed UTF-8 is replaced).
std::string json_compact(const JsonValue& value);

}  // namespace tavro
