/*
 * Finds the per-user data folder by the XDG rules: an absolute XDG_DATA_HOME wins, otherwise
 * ".local/share" under the home folder, which is an absolute HOME or, failing that, the password
 * database entry for the real user id; relative or empty values are skipped at each step.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/known_folders.hpp"

namespace tavro::platform {
namespace {

// The XDG rules ignore a relative or empty value.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  // Fixed room for the entry's strings; an entry needing more makes getpwuid_r fail, and the
  // folder is then none.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() {
  if (auto data_home = absolute_env("XDG_DATA_HOME")) return data_home;
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

}  // namespace tavro::platform
