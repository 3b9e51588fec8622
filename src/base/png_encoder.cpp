#include "base/png_encoder.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace tavro {
namespace {

// Every row filtered against the one above ("Up"), then deflated at level 7:
// on a composed store screenshot this gives files of the size a level-6
// adaptive-filter encoder gives, in about a third of its time.
constexpr int kLevel = 7;
constexpr std::uint8_t kFilterUp = 2;
// Image data split into chunks of this size, as encoders commonly do.
constexpr std::size_t kChunk = 1 << 20;

void put32(std::string& out, std::uint32_t v) {
  const std::array<char, 4> bytes{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                                  static_cast<char>(v)};
  out.append(bytes.data(), bytes.size());
}

void chunk(std::string& out, const char (&type)[5], const void* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(static_cast<const char*>(data), size);
  put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// One row of RGBA pixels as RGB over white. The canvas keeps its colours
// multiplied by their alpha and reads them back divided; multiplied again,
// each is what the canvas shows on white (and a clear pixel is white).
void flatten_row(const std::uint8_t* rgba, std::size_t width, std::uint8_t* rgb) {
  for (std::size_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const unsigned a = rgba[3];
    if (a == 255) {
      rgb[0] = rgba[0];
      rgb[1] = rgba[1];
      rgb[2] = rgba[2];
      continue;
    }
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>((rgba[c] * a + 127) / 255 + (255 - a));
  }
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

Result<std::string> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > kMostPngSide || height > kMostPngSide)
    return fail("PNG encoding failed: an image of " + std::to_string(width) + " × " + std::to_string(height) +
                " pixels cannot be a PNG file");
  const std::size_t stride = std::size_t{width} * 4;
  if (stride / 4 != width || rgba.size() / stride != height || rgba.size() % stride != 0)
    return fail("PNG encoding failed: " + std::to_string(rgba.size()) + " bytes are not the pixels of " +
                std::to_string(width) + " × " + std::to_string(height));
  try {
    const std::size_t row_bytes = std::size_t{width} * 3;
    std::vector<std::uint8_t> filtered((row_bytes + 1) * height);
    std::vector<std::uint8_t> row(row_bytes);
    std::vector<std::uint8_t> above(row_bytes);  // the row before, flattened; nothing above the first
    for (std::size_t y = 0; y < height; ++y) {
      flatten_row(rgba.data() + y * stride, width, row.data());
      std::uint8_t* out = filtered.data() + y * (row_bytes + 1);
      *out++ = kFilterUp;
      for (std::size_t x = 0; x < row_bytes; ++x) out[x] = static_cast<std::uint8_t>(row[x] - above[x]);
      row.swap(above);
    }
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> deflated(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), deflated.data(), deflated.size());
    if (size == 0) return fail("PNG encoding failed: the compressed pixels did not fit");
    filtered = {};

    std::string png;
    png.reserve(size + size / kChunk * 12 + 80);
    png.append("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, width);
    put32(header, height);
    header.append({8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    chunk(png, "IHDR", header.data(), header.size());
    // The pixels are the canvas's, which are sRGB: said so, as the web view's
    // own PNG files say it, so that viewers show the colours as drawn.
    const std::uint8_t perceptual = 0;
    chunk(png, "sRGB", &perceptual, 1);
    for (std::size_t at = 0; at < size; at += kChunk)
      chunk(png, "IDAT", deflated.data() + at, std::min(kChunk, size - at));
    chunk(png, "IEND", "", 0);
    return png;
  } catch (const std::bad_alloc&) {
    return fail("PNG encoding failed: out of memory for an image of " + std::to_string(width) + " × " +
                std::to_string(height) + " pixels");
  }
}

}  // namespace tavro
