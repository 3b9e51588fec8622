#pragma once
// PNG files of drawn pixels: 8-bit RGBA, unassociated alpha, rows from the top,
// as a canvas reads its pixels back; the file says its colours are sRGB.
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
