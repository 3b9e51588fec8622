#include "shell/canvas_png.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/png_encoder.hpp"

namespace tavro {
namespace {

// A colour channel under alpha a (1 to 254), from what reading back gives to
// what the encoder writes: premultiplied with rounding, then divided in single
// precision as the web view's pipeline does (1/255 as a constant, round half
// to even). Measured against WebKitGTK 2.50 on a canvas of every channel
// value under every alpha.
using Channels = std::array<std::array<std::uint8_t, 256>, 256>;

const Channels& encoder_channels() {
  static const Channels table = [] {
    Channels out{};
    const float unit = 1.0f / 255.0f;
    for (int a = 1; a < 255; ++a) {
      const float inverse = 1.0f / (static_cast<float>(a) * unit);
      for (int u = 0; u < 256; ++u) {
        const int premultiplied = (u * a + 127) / 255;
        const float value = std::min((static_cast<float>(premultiplied) * unit) * inverse, 1.0f);
        out[a][u] = static_cast<std::uint8_t>(std::nearbyint(value * 255.0f));
      }
    }
    return out;
  }();
  return table;
}

}  // namespace

void as_web_view_encodes(std::span<std::uint8_t> rgba) {
  const Channels& channels = encoder_channels();
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = channels[a][rgba[i + c]];
  }
}

Result<std::string> canvas_png(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  as_web_view_encodes(rgba);
  return encode_png(rgba, width, height);
}

}  // namespace tavro
