#pragma once
// Rules for file names that the page sends or that the program builds.
#include <optional>
#include <string_view>

namespace tavro {

// The text after the name's last dot; none when there is no dot or the only
// dot is the first character (".png" has no extension).
std::optional<std::string_view> file_extension(std::string_view name);

// The name without its extension and that extension's dot.
std::string_view file_stem(std::string_view name);

// A name that stays a single entry of its folder: not empty, ".", "..", and
// without "/", "\\", a drive colon or NUL, on every platform alike.
bool is_plain_file_name(std::string_view name);

}  // namespace tavro
