#include "shell/canvas_png.hpp"

#include <gtest/gtest.h>

namespace tavro {
namespace {

// Half-transparent channels as the web view gave them, read back and encoded
// by itself, one 256 × 256 canvas of every value under every alpha (WebKitGTK
// 2.50): where the two roundings part, and where they agree.
TEST(CanvasPng, HalfTransparentPixelsComeOutAsTheWebViewEncodesThem) {
  struct Case {
    std::uint8_t alpha, read_back, encoded;
  };
  const Case cases[] = {
      {18, 43, 42},  {30, 60, 59},    {30, 128, 127}, {30, 247, 246},  {34, 23, 22},
      {102, 63, 62}, {102, 253, 252}, {128, 2, 2},    {128, 201, 201}, {200, 1, 1},
      {1, 255, 255}, {254, 77, 77},   {0, 0, 0},      {255, 7, 7},     {255, 254, 254},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> pixel = {c.read_back, c.read_back, c.read_back, c.alpha};
    as_web_view_encodes(pixel);
    EXPECT_EQ(pixel, (std::vector<std::uint8_t>{c.encoded, c.encoded, c.encoded, c.alpha}))
        << "alpha " << int(c.alpha) << ", " << int(c.read_back);
  }
}

}  // namespace
}  // namespace tavro
