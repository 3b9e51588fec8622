/*
 * Turns JSON text from outside into nlohmann values, with the reader's exceptions returned as
 * failures, and gives member lookups that answer null or nothing instead of throwing when the
 * member is missing or has the wrong type.
 */
#include "base/json_read.hpp"

namespace tavro {

Result<JsonValue> parse_json(std::string_view text) {
  try {
    return JsonValue::parse(text);
  } catch (const JsonValue::exception& e) {
    return fail(e.what());
  }
}

Result<JsonValue> parse_secret_json(std::string_view text) {
  auto parsed = parse_json(text);
  if (parsed) return parsed;
  // The reader quotes the token it stopped in ("; last read: '...'"), which
  // may be a piece of a private key.
  std::string message = parsed.error().message;
  // For example "...; last read: 'abc'; expected value" becomes "...; expected value", because the
  // erase runs through the closing quote; when no closing quote follows the opening one,
  // everything from the quote to the end is dropped.
  constexpr std::string_view kQuote = "; last read: '";
  if (auto start = message.find(kQuote); start != std::string::npos) {
    auto end = message.rfind("'; expected ");
    message.erase(start,
                  end != std::string::npos && end >= start + kQuote.size() ? end + 1 - start : std::string::npos);
  }
  return fail(message);
}

const JsonValue* json_member(const JsonValue& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::optional<std::string> json_string_member(const JsonValue& value, const char* key) {
  const JsonValue* member = json_member(value, key);
  if (!member || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::string json_compact(const JsonValue& value) {
  return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

}  // namespace tavro
