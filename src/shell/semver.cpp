/*
 * Parses version text into SemanticVersion and ranks two of them. Parsing peels off the build part
 * after the first '+' (checked, then dropped), then the pre-release after the first '-' (kept as
 * identifiers), and last requires exactly three dot-separated numbers. Comparison walks major,
 * minor and patch, then the pre-release identifiers one by one.
 */
#include "shell/semver.hpp"

#include <algorithm>
#include <charconv>

namespace tavro {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// "0" passes but "01" does not; from_chars fails on a value above 2^64 - 1, so an overlong number
// gives nullopt instead of wrapping.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Always returns at least one part: an empty text or a doubled or trailing separator gives empty
// parts, e.g. "a..b" gives "a", "", "b", which is_identifier then rejects.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The parser has already refused leading zeros in numeric identifiers, so length decides first:
// "9" against "10" has sizes 1 and 2, so "9" is less without any conversion.
std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Numbers without leading zeros: the longer one is larger.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below an alphanumeric one, e.g. "1" below "alpha".
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // '+' is looked for first, so a dash inside the build part ("1.0.0+a-b") is never taken for a
  // pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.')) {
      if (!is_identifier(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion out;
  // Only the first dash splits: "1.0.0-rc-1.2" yields the identifiers "rc-1" and "2".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // A numeric identifier must also be a valid number: "01" or one above 2^64 - 1 fails the
      // whole parse.
      if (!is_identifier(part) || (is_digits(part) && !number(part))) return std::nullopt;
      out.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  out.major = *major;
  out.minor = *minor;
  out.patch = *patch;
  return out;
}

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // When only one side has a pre-release, that side ranks higher: false <=> true is less, so
  // 1.0.0-rc is below 1.0.0; when neither has one, the result is equal.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() <=> b.prerelease.empty();
  }
  const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  }
  // All shared identifiers are equal, so the longer list ranks higher: 1.0.0-rc.1 is above
  // 1.0.0-rc.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace tavro
