#pragma once
// Text from the file system, the credential store or other programs arrives
// as bytes; these check it, turn it into valid UTF-8 and cut it at Unicode
// white space (not only the ASCII blanks).
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The bytes as UTF-8, every invalid sequence (its longest valid beginning,
// or a single byte) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// For valid UTF-8: the text without white space at either end, and the runs
// of text between runs of white space.
std::string_view trim_space(std::string_view text);
std::vector<std::string_view> split_space(std::string_view text);

}  // namespace tavro
