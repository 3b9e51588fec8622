#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.hpp"

namespace tavro::platform {

std::optional<std::filesystem::path> roaming_app_data_dir() {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &raw);
  // The buffer is the caller's to free, also when the call failed.
  struct Free {
    PWSTR p;
    ~Free() { CoTaskMemFree(p); }
  } guard{raw};
  if (FAILED(result) || !raw) return std::nullopt;
  return std::filesystem::path(raw);
}

}  // namespace tavro::platform
