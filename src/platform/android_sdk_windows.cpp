#include <windows.h>

#include <cstdlib>

#include "platform/android_sdk.hpp"

namespace tavro::platform {
namespace {

std::filesystem::path env_or_empty(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::string adb_program_name() { return "adb.exe"; }

std::filesystem::path sdk_adb_path(const std::string& root) {
  return std::filesystem::u8path(root) / "platform-tools" / "adb.exe";
}

// Android Studio's default install, then the roaming folder with the
// lower-case "sdk" of older installers.
std::array<std::filesystem::path, 2> standard_adb_paths() {
  return {env_or_empty(L"LOCALAPPDATA") / "Android" / "Sdk" / "platform-tools" / "adb.exe",
          env_or_empty(L"APPDATA") / "Android" / "sdk" / "platform-tools" / "adb.exe"};
}

}  // namespace tavro::platform
