#include "storage/autosave.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "platform/known_folders.hpp"
#include "storage/data_folder.hpp"

namespace tavro {
namespace {

// The data folder, held for this window; "taken" when another window holds it.
Result<std::filesystem::path> held_folder(const AppHandle& app, bool& taken) {
  auto folder = app_data_dir(app);
  if (!folder) return folder;
  taken = !app.session->hold(*folder);
  return folder;
}

Result<std::filesystem::path> autosave_path(const AppHandle& app) {
  bool taken = false;
  auto folder = held_folder(app, taken);
  if (!folder) return folder;
  if (taken) return fail("another Tavro window on this data folder keeps its session there");
  return *folder / "tavro-autosave.json";
}

bool has_metadata(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Whether a save stands at `path`, the link itself when `follow` is false.
// Only "no such file" is no save: one the system will not let us look at (no
// permission, an I/O error, a loop of links) is there all the same, and is
// not to be written over as if it were not.
Result<bool> save_present(const std::filesystem::path& path, bool follow) {
  struct stat info {};
  if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) return true;
  if (errno == ENOENT) return false;
  return fail(errno_text(errno));
}

// "tavro-autosave-unreadable-20261215-210719.json", with "-2", "-3", ... after
// the time when that name is taken.
std::string aside_name(std::time_t now, int attempt) {
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string name = "tavro-autosave-unreadable-";
  name += stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".json";
}

}  // namespace

Result<std::string> claim_autosave(const AppHandle& app) {
  bool taken = false;
  auto folder = held_folder(app, taken);
  if (folder) return std::string(taken ? "taken" : "own");
  // The interface names the data folder to the user: where it was to be, and
  // why it is not there.
  const auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return std::unexpected(folder.error());
  return fail((*roaming / app.identifier).string() + ": " + folder.error().message);
}

Result<std::optional<std::string>> read_autosave(const AppHandle& app) {
  auto path = autosave_path(app);
  if (!path) return std::unexpected(path.error());
  auto present = save_present(*path, true);
  if (!present) return std::unexpected(present.error());
  if (!*present) return std::optional<std::string>{};
  auto text = read_whole_file(*path, kMostSessionBytes);
  if (!text) return std::unexpected(text.error());
  if (!is_valid_utf8(*text)) return fail("file is not valid UTF-8 text");
  return std::optional<std::string>(std::move(*text));
}

Result<void> write_autosave(const AppHandle& app, std::string json) {
  auto path = autosave_path(app);
  if (!path) return std::unexpected(path.error());
  if (json.size() > kMostSessionBytes) {
    return fail("the session is larger than " + std::to_string(kMostSessionBytes) + " bytes");
  }
  // Never truncated in place: a crash or a full disk mid-write leaves the
  // last good save, because the new text only replaces it by a rename.
  return write_file_atomic(*path, json);
}

Result<std::optional<std::string>> set_aside_autosave(const AppHandle& app) {
  auto path = autosave_path(app);
  if (!path) return std::unexpected(path.error());
  // What stands at the name moves, a link that cannot be followed included.
  auto present = save_present(*path, false);
  if (!present) return std::unexpected(present.error());
  if (!*present) return std::optional<std::string>{};
  const std::time_t now = std::time(nullptr);
  // Never over an earlier file set aside: each one may be the only copy of a
  // session.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string name = aside_name(now, attempt);
    auto moved = rename_if_absent(*path, path->parent_path() / name);
    if (!moved) return std::unexpected(moved.error());
    if (*moved) return std::optional<std::string>(name);
  }
  return fail(errno_text(EEXIST));
}

Result<void> clear_autosave(const AppHandle& app) {
  auto path = autosave_path(app);
  if (!path) return std::unexpected(path.error());
  if (!has_metadata(*path)) return {};
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return fail(errno_text(errno));
  return {};
}

}  // namespace tavro
