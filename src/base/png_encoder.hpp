#pragma once
// PNG files of drawn pixels, for the stores: the pixels come as a canvas reads
// them back (8-bit RGBA, unassociated alpha, rows from the top) and are
// written as 24-bit RGB without alpha, which is what both stores take; a
// pixel that is not opaque is written as it shows on white. The file says
// its colours are sRGB.
#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace tavro {

// The largest side a PNG header can hold.
inline constexpr std::uint32_t kMostPngSide = 0x7fffffff;

// The whole file. Fails when the pixels are not width × height × 4 bytes, a
// side is 0 or too large, or memory runs out.
Result<std::string> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace tavro
