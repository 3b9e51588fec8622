/*
 * Removes the private folder and everything in it on destruction; a moved-from value keeps an
 * empty path and removes nothing.
 */
#include <system_error>

#include "platform/temp_folder.hpp"

namespace tavro::platform {

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

}  // namespace tavro::platform
