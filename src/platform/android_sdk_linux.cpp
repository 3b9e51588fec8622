#include <cstdlib>

#include "platform/android_sdk.hpp"

namespace tavro::platform {
namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The per-user data folder of the XDG base directories: the variable when it
// holds an absolute path, otherwise ~/.local/share.
std::filesystem::path user_data_folder() {
  const std::filesystem::path xdg = env_or_empty("XDG_DATA_HOME");
  if (xdg.is_absolute()) return xdg;
  return std::filesystem::path(env_or_empty("HOME")) / ".local" / "share";
}

}  // namespace

std::string adb_program_name() { return "adb"; }

std::optional<std::filesystem::path> sdk_root_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path sdk_adb_path(const std::filesystem::path& root) { return root / "platform-tools" / "adb"; }

// File names here are bytes, kept as they are.
std::string path_utf8(const std::filesystem::path& path) { return path.string(); }

// Android Studio installs the SDK in ~/Android/Sdk here; the second place is
// the same SDK under the user's data folder, with the lower-case "sdk" that
// older installers used.
std::array<std::filesystem::path, 2> standard_adb_paths() {
  return {std::filesystem::path(env_or_empty("HOME")) / "Android" / "Sdk" / "platform-tools" / "adb",
          user_data_folder() / "Android" / "sdk" / "platform-tools" / "adb"};
}

}  // namespace tavro::platform
