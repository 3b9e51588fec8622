#include "storage/left_over_writes.hpp"

#include <filesystem>

#include "base/files.hpp"
#include "platform/known_folders.hpp"

namespace tavro {

std::size_t remove_left_over_writes(const AppHandle& app) {
  // The folders are looked up, never made: nothing is created at start-up.
  auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return 0;
  const std::filesystem::path root = *roaming / app.identifier;
  std::size_t removed = 0;
  for (const auto& folder : {root, root / "assets", root / "templates"}) removed += remove_left_over_temp_files(folder);
  return removed;
}

}  // namespace tavro
