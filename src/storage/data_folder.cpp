/*
 * Finds the app's data folder (the platform roaming application-data folder joined with the app
 * identifier) and named subfolders of it. Every path goes through make_dir, so a caller gets a
 * path only after the folder exists on disk.
 */
#include "storage/data_folder.hpp"

#include <system_error>

#include "platform/known_folders.hpp"

namespace tavro {
namespace {

// create_directories leaves the error unset when the folder already exists, so calling this again
// for an existing folder still returns the path.
Result<std::filesystem::path> make_dir(std::filesystem::path path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return fail(error.message());
  return path;
}

}  // namespace

Result<std::filesystem::path> app_data_dir(const AppHandle& app) {
  auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return fail("unknown path");
  return make_dir(*roaming / app.identifier);
}

Result<std::filesystem::path> app_data_subdir(const AppHandle& app, std::string_view name) {
  auto root = app_data_dir(app);
  if (!root) return root;
  return make_dir(*root / name);
}

Result<std::filesystem::path> assets_dir(const AppHandle& app) { return app_data_subdir(app, "assets"); }

}  // namespace tavro
