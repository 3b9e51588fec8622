#pragma once
// Base64 of RFC 4648: the standard alphabet with padding for images and
// files, the URL-safe alphabet without padding inside tokens. Decoding is
// strict: no whitespace, padding only at the end, no stray bits.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavro {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
std::string base64url_encode(std::string_view bytes);  // no padding

// Errors are the reason alone ("Invalid padding", "Invalid symbol 33, offset 4."),
// for the caller to put after its own words.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);
Result<std::string> base64_decode_text(std::string_view text);

}  // namespace tavro
