/*
 * Splits a name at its last dot into stem and extension, and checks that a name stays a single
 * entry of its folder.
 */
#include "base/file_names.hpp"

namespace tavro {

std::optional<std::string_view> file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view file_stem(std::string_view name) {
  const auto extension = file_extension(name);
  // For "a.tar.gz": 8 − 2 − 1 = 5 bytes, giving "a.tar".
  return extension ? name.substr(0, name.size() - extension->size() - 1) : name;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace tavro
