#pragma once
// JSON texts as the page sends them. The page's JSON writer gives a lone
// UTF-16 surrogate (half of a pair, which no UTF-8 text can hold) as a
// \uD8xx escape, and a strict reader then refuses the whole text; these let
// a call name the one value that holds it instead.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavro {

// Whether the JSON text holds an escaped lone surrogate.
bool has_lone_surrogate(std::string_view json);

// The text with each escaped lone surrogate replaced by `escape`, the
// escape of one other character ("\\uFFFD").
std::string replace_lone_surrogates(std::string_view json, std::string_view escape);

// For the text of a JSON object that holds lone surrogates: the text with
// each replaced by U+FFFD, and the names of the members whose values hold
// one. None when it is not such an object.
struct RepairedObject {
  std::string text;
  std::set<std::string, std::less<>> not_text;
};
std::optional<RepairedObject> repair_lone_surrogates(std::string_view json);

// A call's name, sent as the JSON text of one string; a lone surrogate in it
// becomes U+FFFD. None when the text is not one JSON string.
std::optional<std::string> decode_call_name(std::string_view json);

}  // namespace tavro
