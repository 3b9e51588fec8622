#pragma once
// The content-addressed image store in the data folder's "assets" folder:
// every image is kept once, under its content id and extension, and never
// rewritten.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_handle.hpp"
#include "base/result.hpp"

namespace tavro {

// Stores the bytes (once) and answers their "asset://{id}.{ext}" reference;
// an empty extension is "png".
Result<std::string> store_asset_bytes(const AppHandle& app, std::string_view bytes, std::string ext);

// The same inside an assets folder the caller already resolved (an import of
// many files resolves it once).
Result<std::string> store_asset_bytes_in(const std::filesystem::path& folder, std::string_view bytes, std::string ext);

// The media type that read_asset serves for a stored file name.
std::string_view asset_media_type(std::string_view name);

Result<std::string> read_asset(const AppHandle& app, std::string reference);
Result<std::string> save_asset(const AppHandle& app, std::string data, std::string ext);

}  // namespace tavro
