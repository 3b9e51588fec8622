#pragma once
// Semantic versions (major.minor.patch, an optional pre-release after "-",
// optional build metadata after "+") and their precedence: the updater offers
// only a version that ranks above the running one.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // the dot-separated identifiers after "-"
};

// Strict: no leading "v", no leading zeros in numbers, no empty identifiers.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: build metadata is ignored, a pre-release ranks below its release,
// numeric identifiers compare as numbers and below alphanumeric ones.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tavro
