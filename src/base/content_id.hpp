#pragma once
// Names of content-addressed files (assets, user templates): SipHash-1-3 with
// a zero key over the content's length (8 bytes, little-endian) followed by
// its bytes, as 16 lower-case hex digits. The same on every machine and run.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view message);
std::string content_id(std::string_view bytes);

}  // namespace tavro
