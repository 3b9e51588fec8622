/*
 * Tests encode_png by decoding its output with libpng and comparing pixels. Opaque RGBA comes back
 * unchanged and is stored as colour type 2, RGB. Pixels that are not opaque are flattened over
 * white. An sRGB chunk comes before the image data. Empty, oversized and mismatched inputs are
 * refused with exact messages. noise, picture and opaque make the inputs, and chunks_of splits a
 * file into its chunks.
 */
#include "base/png_encoder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "png_decode.hpp"

namespace tavro {
namespace {

// The output is the same for the same seed, since mt19937 is deterministic. Each byte keeps the
// low 8 bits of one draw.
std::vector<std::uint8_t> noise(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// Smooth rows with a little noise, as a drawn screenshot has.
std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  std::mt19937 random(7);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &out[(std::size_t{y} * width + x) * 4];
      // Red ramps across the row and green down the column. With width 1320, x = 660 gives 660 ×
      // 255 / 1320 = 127.
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      // Blue is noise between 0 and 7, and every pixel is opaque.
      p[2] = static_cast<std::uint8_t>(random() % 8);
      p[3] = 255;
    }
  return out;
}

// Opaque pixels: what a drawn store screenshot is made of.
std::vector<std::uint8_t> opaque(std::vector<std::uint8_t> rgba) {
  // Index 3 of every 4-byte pixel is its alpha.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

TEST(PngEncoder, WritesOpaquePixelsAsTheyCameInRgb) {
  struct Case {
    const char* what;
    std::uint32_t width, height;
    std::vector<std::uint8_t> rgba;
  };
  const std::vector<Case> cases = {
      {"one pixel", 1, 1, {10, 20, 30, 255}},
      {"rows that differ by wrap-around", 2, 3, {0, 0, 0, 255, 255, 255, 255, 255, 1, 2, 3, 255,
                                                 0, 0, 0, 255, 255, 1,   255, 255, 7, 7, 7, 255}},
      {"one row", 777, 1, opaque(noise(777 * 4, 1))},
      {"one column", 1, 999, opaque(noise(999 * 4, 2))},
      {"odd width", 333, 41, opaque(noise(333 * 41 * 4, 3))},
      // Noise hardly compresses: several image data chunks.
      {"several chunks", 700, 600, opaque(noise(700 * 600 * 4, 4))},
      {"a screenshot's size", 1320, 2868, picture(1320, 2868)},
  };
  for (const auto& c : cases) {
    auto png = encode_png(c.rgba, c.width, c.height);
    ASSERT_TRUE(png) << c.what << ": " << png.error().message;
    EXPECT_EQ(testing::png_colour_type(*png), 2) << c.what;
    const auto back = testing::decode_png(*png);
    ASSERT_EQ(back.error, "") << c.what;
    EXPECT_EQ(back.width, c.width) << c.what;
    EXPECT_EQ(back.height, c.height) << c.what;
    // The decoder asks for RGBA, so RGB comes back with alpha 255 and matches inputs that were
    // already opaque.
    EXPECT_TRUE(back.rgba == c.rgba) << c.what << ": pixels differ";
  }
}

// The stores take no transparency: a pixel that is not opaque is written as
// the canvas shows it on white, a clear one white, whatever colour it keeps.
TEST(PngEncoder, FlattensWhatIsNotOpaqueOverWhite) {
  struct Case {
    std::array<std::uint8_t, 4> rgba;
    std::array<std::uint8_t, 3> written;
  };
  // The expected values fit c·a + 255·(255 − a) over 255, rounded to nearest. Green 100 under
  // alpha 254 gives 25655 / 255 ≈ 100.6, written as 101. Alpha 0 always gives white.
  const Case cases[] = {
      {{255, 0, 0, 255}, {255, 0, 0}},       {{0, 255, 0, 128}, {127, 255, 127}},    {{0, 0, 255, 64}, {191, 191, 255}},
      {{9, 8, 7, 0}, {255, 255, 255}},       {{0, 0, 0, 0}, {255, 255, 255}},        {{0, 0, 0, 1}, {254, 254, 254}},
      {{200, 100, 50, 254}, {200, 101, 51}}, {{255, 255, 255, 30}, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    // Below an opaque row, so that the filter's row above is a flattened one.
    std::vector<std::uint8_t> rgba = {40, 50, 60, 255};
    rgba.insert(rgba.end(), c.rgba.begin(), c.rgba.end());
    auto png = encode_png(rgba, 1, 2);
    ASSERT_TRUE(png) << png.error().message;
    EXPECT_EQ(testing::png_colour_type(*png), 2);
    const auto back = testing::decode_png(*png);
    ASSERT_EQ(back.error, "");
    // The flattened second pixel decodes with alpha 255, like the first.
    const std::vector<std::uint8_t> expected = {40, 50, 60, 255, c.written[0], c.written[1], c.written[2], 255};
    EXPECT_EQ(back.rgba, expected) << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]) << " under "
                                   << int(c.rgba[3]);
  }
}

// The chunks of a PNG file in order: type and data.
std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> out;
  // Parsing starts after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte
  // type, the data and a 4-byte CRC, so it takes 12 + length bytes. The loop stops once fewer than
  // 12 bytes remain.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
    const std::size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    out.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return out;
}

// The colours are tagged sRGB (perceptual intent) ahead of the image data,
// as the web view's own files are.
TEST(PngEncoder, TagsTheColoursAsSrgb) {
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 40};
  auto png = encode_png(rgba, 1, 1);
  ASSERT_TRUE(png) << png.error().message;
  std::vector<std::string> types;
  for (const auto& [type, data] : chunks_of(*png)) types.push_back(type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}));
  // The sRGB chunk's single data byte is the rendering intent, which must be 0.
  EXPECT_EQ(chunks_of(*png)[1].second, std::string(1, '\0'));
}

TEST(PngEncoder, RefusesPixelsThatAreNotTheImage) {
  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    const char* message;
  };
  // Bad dimensions are reported before the byte count, as the 2147483648 × 1 row shows: it is
  // 2^31, one past PNG's largest dimension. A 2 × 2 image needs exactly 16 bytes, so 15, 20 and 8
  // are refused.
  const Case cases[] = {
      {0, 0, 0, "PNG encoding failed: an image of 0 × 0 pixels cannot be a PNG file"},
      {4, 1, 0, "PNG encoding failed: an image of 1 × 0 pixels cannot be a PNG file"},
      {16, 0x80000000u, 1, "PNG encoding failed: an image of 2147483648 × 1 pixels cannot be a PNG file"},
      {15, 2, 2, "PNG encoding failed: 15 bytes are not the pixels of 2 × 2"},
      {20, 2, 2, "PNG encoding failed: 20 bytes are not the pixels of 2 × 2"},
      {8, 2, 2, "PNG encoding failed: 8 bytes are not the pixels of 2 × 2"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> rgba(c.bytes);
    auto png = encode_png(rgba, c.width, c.height);
    ASSERT_FALSE(png) << c.message;
    EXPECT_EQ(png.error().message, c.message);
  }
}

}  // namespace
}  // namespace tavro
