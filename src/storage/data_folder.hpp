#pragma once
// The application data folder: the user's roaming application-data folder
// joined with the application identifier. Folders are made by whichever
// operation needs them, never at start-up.
#include <filesystem>
#include <string_view>

#include "base/app_handle.hpp"
#include "base/result.hpp"

namespace tavro {

Result<std::filesystem::path> app_data_dir(const AppHandle& app);

// A folder inside the data folder ("assets", "templates"), made when missing.
Result<std::filesystem::path> app_data_subdir(const AppHandle& app, std::string_view name);

Result<std::filesystem::path> assets_dir(const AppHandle& app);

}  // namespace tavro
