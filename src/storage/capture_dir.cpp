#include "storage/capture_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/ascii.hpp"
#include "base/file_names.hpp"
#include "base/files.hpp"
#include "base/unique_fd.hpp"
#include "base/utf8.hpp"
#include "storage/assets.hpp"
#include "storage/data_folder.hpp"

namespace tavro {
namespace {

constexpr int kMaxDepth = 3;
constexpr std::size_t kMaxPaths = 500;
constexpr std::uint64_t kMaxFileBytes = 20'971'520;

// The system's calls end a name at its first NUL, so a path holding one
// would name another file ("a\0.png" is "a"): it is refused instead.
bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }
constexpr std::string_view kHoldsNul = ": the path holds a NUL character";

Result<std::filesystem::path> canonical_dir(const std::string& dir) {
  if (holds_nul(dir)) return fail(dir + std::string(kHoldsNul));
  std::error_code error;
  auto path = std::filesystem::canonical(dir, error);
  if (error) return fail(error.message());
  return path;
}

bool is_capture_image(std::string_view name) {
  const auto extension = file_extension(name);
  if (!extension || !is_valid_utf8(*extension)) return false;
  const std::string lower = ascii_lower(std::string(*extension));
  return lower == "png" || lower == "jpg" || lower == "jpeg";
}

// Depth-first in listing order; a link to a folder is entered like a folder
// (the depth limit bounds a link that loops). A sub-folder that cannot be
// listed is passed over; the answer is whether `folder` itself could be.
std::error_code walk_capture_dir(const std::filesystem::path& folder, const std::string& rel_prefix, int depth,
                                 std::vector<std::string>& paths) {
  if (depth > kMaxDepth || paths.size() >= kMaxPaths) return {};
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return error;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error || paths.size() >= kMaxPaths) return {};
    const std::filesystem::path& path = entries->path();
    const std::string name = path.filename().string();
    std::string rel = rel_prefix + utf8_lossy(name);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    std::error_code status_error;
    if (std::filesystem::is_directory(path, status_error)) {
      (void)walk_capture_dir(path, rel + "/", depth + 1, paths);
    } else if (is_capture_image(name)) {
      paths.push_back(std::move(rel));
    }
  }
  return {};
}

// `rel` joined to the folder: "/" and "\\" both separate, "." is dropped,
// ".." removes the component before it, an absolute `rel` starts at the root.
std::filesystem::path join_rel(const std::filesystem::path& folder, std::string_view rel) {
  const bool absolute = !rel.empty() && (rel.front() == '/' || rel.front() == '\\');
  // The folder is canonical, so its own components hold no "." or "..".
  std::filesystem::path base = absolute ? std::filesystem::path("/") : folder;
  std::vector<std::string> components;
  for (const auto& part : base.relative_path()) components.push_back(part.string());
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = rel.size();
    const std::string_view part = rel.substr(start, end - start);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
  std::filesystem::path out("/");
  for (const auto& component : components) out /= component;
  return out;
}

// Both paths are canonical: the folder's components must begin the file's.
bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

// Reads one capture file. The canonical path was checked to lie inside the
// folder, so its last component is opened without following a link that
// might have been put there since; a FIFO or device never blocks the read.
Result<std::string> read_capture(const std::filesystem::path& path, const std::string& rel) {
  const auto failed = [&](const std::string& detail) { return fail(rel + ": " + detail); };
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return failed(errno_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(errno_text(errno));
  if (S_ISDIR(info.st_mode)) return failed(errno_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return failed("not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) return failed("file too large");
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno_text(errno));
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  // A file that grew meanwhile is read only up to the limit check's size.
  return bytes;
}

}  // namespace

void to_json(Json& out, const ImportedCapture& capture) {
  out = Json{{"rel", capture.rel}, {"reference", capture.reference}};
}

Result<std::vector<std::string>> scan_capture_dir(std::string dir) {
  auto root = canonical_dir(dir);
  if (!root) return std::unexpected(root.error());
  std::error_code error;
  if (!std::filesystem::is_directory(*root, error)) return fail("not a directory");
  std::vector<std::string> paths;
  // A chosen folder that cannot be listed is not an empty one.
  if (const auto unlisted = walk_capture_dir(*root, "", 0, paths)) return fail(unlisted.message());
  std::sort(paths.begin(), paths.end());
  return paths;
}

Result<std::vector<ImportedCapture>> import_capture_files(const AppHandle& app, std::string dir,
                                                          std::vector<std::string> rels) {
  auto root = canonical_dir(dir);
  if (!root) return std::unexpected(root.error());
  if (rels.size() > kMaxPaths) rels.resize(kMaxPaths);
  std::optional<std::filesystem::path> assets;
  std::vector<ImportedCapture> out;
  out.reserve(rels.size());
  for (auto& rel : rels) {
    if (holds_nul(rel)) return fail(rel + std::string(kHoldsNul));
    std::error_code error;
    const auto file = std::filesystem::canonical(join_rel(*root, rel), error);
    if (error) return fail(rel + ": " + error.message());
    if (!is_inside(file, *root)) return fail(rel + ": outside import folder");
    auto bytes = read_capture(file, rel);
    if (!bytes) return std::unexpected(bytes.error());
    const std::string name = file.filename().string();
    const auto extension = file_extension(name);
    std::string ext = extension && is_valid_utf8(*extension) ? std::string(*extension) : "png";
    if (!assets) {
      auto folder = assets_dir(app);
      if (!folder) return std::unexpected(folder.error());
      assets = std::move(*folder);
    }
    auto reference = store_asset_bytes_in(*assets, *bytes, std::move(ext));
    if (!reference) return std::unexpected(reference.error());
    out.push_back(ImportedCapture{std::move(rel), std::move(*reference)});
  }
  return out;
}

}  // namespace tavro
