#pragma once
#include <nlohmann/json.hpp>

namespace tavro {
// Records cross the bridge with their members in the order the program writes
// them, so every answer is built as an ordered JSON value.
using Json = nlohmann::ordered_json;
}  // namespace tavro
