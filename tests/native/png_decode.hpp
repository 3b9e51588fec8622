#pragma once
// PNG files read back with libpng, which checks every chunk's CRC and the
// zlib stream's checksum on the way.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::testing {

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;
};

// The colour type in the header: 2 is RGB, 6 RGB with alpha.
inline int png_colour_type(const std::string& file) {
  return file.size() > 25 ? static_cast<unsigned char>(file[25]) : -1;
}

inline DecodedPng decode_png(const std::string& file) {
  DecodedPng out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    out.error = image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) out.error = image.message;
  png_image_free(&image);
  return out;
}

}  // namespace tavro::testing
