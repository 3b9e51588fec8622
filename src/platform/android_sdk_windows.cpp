#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/android_sdk.hpp"

namespace tavro::platform {
namespace {

std::filesystem::path env_or_empty(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::string adb_program_name() { return "adb.exe"; }

// Wide, not std::getenv: that gives the text in the ANSI code page, which
// cannot hold every folder name and is not the UTF-8 the rest expects.
std::optional<std::filesystem::path> sdk_root_variable(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path sdk_adb_path(const std::filesystem::path& root) { return root / "platform-tools" / "adb.exe"; }

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Android Studio's default install, then the roaming folder with the
// lower-case "sdk" of older installers.
std::array<std::filesystem::path, 2> standard_adb_paths() {
  return {env_or_empty(L"LOCALAPPDATA") / "Android" / "Sdk" / "platform-tools" / "adb.exe",
          env_or_empty(L"APPDATA") / "Android" / "sdk" / "platform-tools" / "adb.exe"};
}

}  // namespace tavro::platform
