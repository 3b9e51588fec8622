#pragma once
// PNG files of the pixels the page reads back from its canvas: exactly what
// the web view's own encoder would have written, in a third of its time.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tavro {

// The web view keeps a canvas's pixels with their colour multiplied by their
// alpha. Its own PNG encoder divides the alpha out with one rounding, reading
// the pixels back (getImageData) with another, so a half-transparent pixel
// can come back one step off what that encoder would write. This multiplies
// again as the web view does when the page puts pixels in, and divides as its
// encoder does.
void as_web_view_encodes(std::span<std::uint8_t> rgba);

// The file of `rgba` (rows from the top, as the page read them back).
Result<std::string> canvas_png(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace tavro
