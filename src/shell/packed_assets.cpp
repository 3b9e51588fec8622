/*
 * Exposes data linked into the program: the asset index from assets_index.inc paired with the
 * packed blob, and the window icon's RGBA bytes bounded by start and end symbols.
 */
#include "shell/packed_assets.hpp"

#include <iterator>

extern "C" {
extern const std::uint8_t tavro_packed_blob[];
extern const std::uint8_t tavro_window_icon_rgba[];
extern const std::uint8_t tavro_window_icon_rgba_end[];
}

namespace tavro {
namespace {

constexpr AssetEntry kIndex[] = {
#include "assets_index.inc"
};

}  // namespace

AssetTable packed_asset_table() { return AssetTable{kIndex, tavro_packed_blob}; }

std::span<const std::uint8_t> packed_window_icon() {
  return {tavro_window_icon_rgba, static_cast<std::size_t>(tavro_window_icon_rgba_end - tavro_window_icon_rgba)};
}

}  // namespace tavro
