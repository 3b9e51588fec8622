// The store images' encoder (24-bit RGB, flattened) against the RGBA files
// the program wrote before, with the same filter and compression level, on
// the pixels of one composed 6.9" iPhone slide. Prints the median of several
// runs of each, their sizes and the ratio.
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "base/png_encoder.hpp"

namespace {

constexpr std::uint32_t kWidth = 1320;
constexpr std::uint32_t kHeight = 2868;

// A gradient background, a device with a busy screenshot in it, a caption's
// worth of solid strokes: what the export draws for a store slide.
std::vector<std::uint8_t> composed_slide() {
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  std::mt19937 random(11);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * kWidth + x) * 4];
      const bool screen = x > 160 && x < 1160 && y > 900 && y < 2868;
      const bool caption = y > 200 && y < 420 && (x / 18 + y / 30) % 3 == 0;
      p[0] = screen ? static_cast<std::uint8_t>(random()) : caption ? 255 : static_cast<std::uint8_t>(99 + y / 60);
      p[1] = screen ? static_cast<std::uint8_t>(random() % 64) : caption ? 255 : static_cast<std::uint8_t>(102);
      p[2] = screen ? static_cast<std::uint8_t>(random() % 32 + 200) : caption ? 255 : static_cast<std::uint8_t>(241);
      p[3] = 255;
    }
  }
  return rgba;
}

// The former files: every row filtered "Up" on its four channels, deflated
// at the same level, in one stream (the chunks and header cost nothing).
std::size_t rgba_reference(const std::vector<std::uint8_t>& rgba) {
  const std::size_t stride = std::size_t{kWidth} * 4;
  std::vector<std::uint8_t> filtered((stride + 1) * kHeight);
  for (std::size_t y = 0; y < kHeight; ++y) {
    std::uint8_t* out = filtered.data() + y * (stride + 1);
    const std::uint8_t* row = rgba.data() + y * stride;
    *out++ = 2;
    for (std::size_t x = 0; x < stride; ++x) out[x] = static_cast<std::uint8_t>(row[x] - (y ? row[x - stride] : 0));
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(7);
  std::vector<std::uint8_t> deflated(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), deflated.data(), deflated.size());
  libdeflate_free_compressor(compressor);
  return size;
}

double median_ms(const std::function<std::size_t()>& run, std::size_t& bytes) {
  std::vector<double> ms;
  for (int i = 0; i < 9; ++i) {
    const auto start = std::chrono::steady_clock::now();
    bytes = run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  const auto rgba = composed_slide();
  std::size_t rgb_bytes = 0;
  std::size_t rgba_bytes = 0;
  const double rgb_ms = median_ms(
      [&] {
        auto png = tavro::encode_png(rgba, kWidth, kHeight);
        return png ? png->size() : 0;
      },
      rgb_bytes);
  const double rgba_ms = median_ms([&] { return rgba_reference(rgba); }, rgba_bytes);
  if (rgb_bytes == 0) return 1;
  std::printf("PNG encoding of one %u x %u store slide (median of 9)\n", kWidth, kHeight);
  std::printf("  RGB, as written now      %7.1f ms  %8zu bytes\n", rgb_ms, rgb_bytes);
  std::printf("  RGBA, as written before  %7.1f ms  %8zu bytes\n", rgba_ms, rgba_bytes);
  std::printf("  ratio RGB / RGBA         %7.2f (time)  %.2f (size)\n", rgb_ms / rgba_ms,
              static_cast<double>(rgb_bytes) / static_cast<double>(rgba_bytes));
}
