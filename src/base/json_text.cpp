/*
 * Finds escaped lone UTF-16 surrogates in JSON text with one left-to-right scan of its escapes,
 * and every other function here builds on that scan. The functions use it to test for them, to
 * swap each for another escape, and to read an object twice with two different replacement
 * characters, so that the members holding one are the ones whose values differ.
 */
#include "base/json_text.hpp"

#include <simdjson.h>

#include <functional>

namespace tavro {
namespace {

std::optional<unsigned> escaped_unit(std::string_view json, std::size_t at) {
  // Only a backslash, a "u" and four hex digits count as a unit; anything shorter or malformed
  // answers nothing.
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = json[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + unsigned(digit);
  }
  return unit;
}

// Calls `lone` with the offset of each escaped lone surrogate (6 characters).
// Escapes are taken in order, so "\\\\u" is an escaped backslash and a "u".
void each_lone_surrogate(std::string_view json, const std::function<void(std::size_t)>& lone) {
  for (std::size_t i = 0; i < json.size();) {
    if (json[i] != '\\') {
      ++i;
      continue;
    }
    const auto unit = escaped_unit(json, i);
    if (!unit) {
      // Any other escape is two characters long, so skipping both keeps the scan aligned: after an
      // escaped backslash, a following "u" is never taken as the start of an escape.
      i += 2;
      continue;
    }
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      const auto next = escaped_unit(json, i + 6);
      if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
        // A high surrogate followed directly by a low one is a valid pair, and both escapes are
        // passed over; a high surrogate followed by anything else is lone.
        i += 12;
        continue;
      }
      lone(i);
    } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
      lone(i);
    }
    i += 6;
  }
}

}  // namespace

bool has_lone_surrogate(std::string_view json) {
  bool found = false;
  each_lone_surrogate(json, [&](std::size_t) { found = true; });
  return found;
}

std::string replace_lone_surrogates(std::string_view json, std::string_view escape) {
  std::string out;
  std::size_t copied = 0;
  each_lone_surrogate(json, [&](std::size_t at) {
    out.append(json.substr(copied, at - copied)).append(escape);
    copied = at + 6;
  });
  out.append(json.substr(copied));
  return out;
}

// The text read twice, each lone surrogate replaced by another character:
// the members whose values differ between the two readings are the ones
// that hold one.
std::optional<RepairedObject> repair_lone_surrogates(std::string_view json) {
  if (!has_lone_surrogate(json)) return std::nullopt;
  RepairedObject out{replace_lone_surrogates(json, "\\uFFFD"), {}};
  const std::string other_text = replace_lone_surrogates(json, "\\uFFFE");
  // Two parsers are needed because a simdjson DOM stays valid only until its parser reads another
  // text.
  simdjson::dom::parser parser, other_parser;
  simdjson::dom::object one, other;
  if (parser.parse(out.text.data(), out.text.size(), true).get_object().get(one) ||
      other_parser.parse(other_text.data(), other_text.size(), true).get_object().get(other)) {
    return std::nullopt;
  }
  for (auto [key, value] : one) {
    simdjson::dom::element twin;
    // A member missing from the other reading is listed too; this happens when its name holds a
    // lone surrogate, and it is then listed under its U+FFFD name.
    if (other.at_key(key).get(twin) || simdjson::minify(value) != simdjson::minify(twin)) out.not_text.emplace(key);
  }
  return out;
}

std::optional<std::string> decode_call_name(std::string_view json) {
  const std::string text = has_lone_surrogate(json) ? replace_lone_surrogates(json, "\\uFFFD") : std::string(json);
  simdjson::dom::parser parser;
  std::string_view name;
  if (parser.parse(text.data(), text.size(), true).get_string().get(name)) return std::nullopt;
  return std::string(name);
}

}  // namespace tavro
