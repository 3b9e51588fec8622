#include <windows.h>

#include <random>

#include "platform/temp_folder.hpp"
#include "platform/windows_error.hpp"

namespace tavro::platform {

std::filesystem::path temp_folder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return std::filesystem::path(std::wstring(buffer, length));
}

// The temporary folder is the user's own here; a fresh name still keeps two
// captures of two program instances apart.
Result<PrivateTempFolder> PrivateTempFolder::create(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto path = temp_folder() / (prefix + std::to_string(random()));
    if (CreateDirectoryW(path.c_str(), nullptr)) return PrivateTempFolder(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return fail(windows_error_text(GetLastError()));
  }
  return fail(windows_error_text(ERROR_ALREADY_EXISTS));
}

}  // namespace tavro::platform
