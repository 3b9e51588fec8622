/*
 * Accessors for the asset table and window icon built into the executable.
 */
#pragma once
#include <cstdint>
#include <span>

#include "shell/asset_table.hpp"

namespace tavro {

AssetTable packed_asset_table();
std::span<const std::uint8_t> packed_window_icon();

}  // namespace tavro
