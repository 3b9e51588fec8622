#pragma once
// UTF-8 checks for texts that come from the file system or the credential
// store, where nothing guarantees valid text.
#include <string>
#include <string_view>

namespace tavro {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

}  // namespace tavro
