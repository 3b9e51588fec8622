/*
 * Keeps user templates as files in the templates subfolder, each named by the content id of its
 * JSON text plus the template extension, and lists or deletes them. Because saving derives the
 * name from the text, identical text maps to the same file, which write_file_if_absent writes only
 * when missing. Listing keeps whatever read_entry accepts from the folder. Deleting accepts only
 * hex ids before joining one to the folder path.
 */
#include "storage/user_templates.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/content_id.hpp"
#include "base/file_names.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "storage/data_folder.hpp"

namespace tavro {
namespace {

// 5 MiB (5 × 1024 × 1024). It is checked on save and, when listing, both against the stat size and
// against the text actually read.
constexpr std::size_t kMaxTemplateBytes = 5'242'880;
constexpr std::string_view kExtension = "tavrotemplate";

Result<std::filesystem::path> templates_dir(const AppHandle& app) { return app_data_subdir(app, "templates"); }

// Only a non-empty run of ASCII hex digits in either case passes: "a1F9" passes, while "" and
// "../x" fail.
bool is_template_id(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// One listed entry, or none when the file is not a usable template.
std::optional<UserTemplateEntry> read_entry(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto extension = file_extension(name);
  if (!extension || *extension != kExtension) return std::nullopt;
  const std::string_view stem = file_stem(name);
  if (!is_valid_utf8(stem)) return std::nullopt;
  // An oversized file is skipped without reading it into memory.
  struct stat info {};
  // stat follows links, so a link to a regular file under the cap is listed. A folder or other
  // non-regular entry is skipped.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxTemplateBytes) {
    return std::nullopt;
  }
  auto text = read_whole_file(path);
  if (!text || text->size() > kMaxTemplateBytes || !is_valid_utf8(*text)) return std::nullopt;
  return UserTemplateEntry{std::string(stem), std::move(*text)};
}

}  // namespace

void to_json(Json& out, const UserTemplateEntry& entry) { out = Json{{"id", entry.id}, {"json", entry.json}}; }

Result<std::string> save_user_template(const AppHandle& app, std::string json) {
  if (json.size() > kMaxTemplateBytes) return fail("template too large");
  std::string id = content_id(json);
  auto folder = templates_dir(app);
  if (!folder) return std::unexpected(folder.error());
  auto written = write_file_if_absent(*folder / (id + "." + std::string(kExtension)), json);
  if (!written) return std::unexpected(written.error());
  return id;
}

Result<std::vector<UserTemplateEntry>> list_user_templates(const AppHandle& app) {
  auto folder = templates_dir(app);
  if (!folder) return std::unexpected(folder.error());
  std::error_code error;
  std::filesystem::directory_iterator entries(*folder, error);
  if (error) return fail(error.message());
  std::vector<UserTemplateEntry> out;
  // An error while advancing ends the loop, and the entries read so far are returned as a success.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    if (auto entry = read_entry(entries->path())) out.push_back(std::move(*entry));
  }
  return out;
}

Result<void> delete_user_template(const AppHandle& app, std::string id) {
  if (!is_template_id(id)) return fail("invalid template id");
  auto folder = templates_dir(app);
  if (!folder) return std::unexpected(folder.error());
  const std::filesystem::path path = *folder / (id + "." + std::string(kExtension));
  struct stat info {};
  // A missing file counts as already deleted. lstat does not follow a link, so a dangling link of
  // this name is still found and unlinked; ENOENT from unlink is also treated as done.
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(errno_text(errno));
  return {};
}

}  // namespace tavro
