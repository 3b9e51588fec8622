#include "storage/assets.hpp"

#include "base/base64.hpp"
#include "base/content_id.hpp"
#include "base/file_names.hpp"
#include "base/files.hpp"
#include "storage/data_folder.hpp"

namespace tavro {
namespace {

constexpr std::string_view kPrefix = "asset://";

// Every refused name gives the same message, led by what was refused.
std::unexpected<CommandError> not_plain(std::string_view what) {
  return fail(std::string(what) + " is not a plain file name");
}

}  // namespace

// Any other extension, or none at all, is served as image/png.
std::string_view asset_media_type(std::string_view name) {
  const auto extension = file_extension(name);
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "webp") return "image/webp";
  if (extension == "gif") return "image/gif";
  if (extension == "svg") return "image/svg+xml";
  return "image/png";
}

Result<std::string> store_asset_bytes_in(const std::filesystem::path& folder, std::string_view bytes, std::string ext) {
  // Applied before the name is built, so an empty extension stores as ".png".
  if (ext.empty()) ext = "png";
  const std::string name = content_id(bytes) + "." + ext;
  // The extension is checked as part of the whole name that will be written.
  if (!is_plain_file_name(name)) return not_plain("asset extension");
  // Written under a temporary name and renamed: a crash mid-write never
  // leaves a torn file under the content name, which would be served forever.
  auto written = write_file_if_absent(folder / name, bytes);
  if (!written) return std::unexpected(written.error());
  return std::string(kPrefix) + name;
}

Result<std::string> store_asset_bytes(const AppHandle& app, std::string_view bytes, std::string ext) {
  // The name is checked before any folder is made: a refused store touches nothing.
  if (!is_plain_file_name("x." + ext)) return not_plain("asset extension");
  auto folder = assets_dir(app);
  if (!folder) return std::unexpected(folder.error());
  return store_asset_bytes_in(*folder, bytes, std::move(ext));
}

Result<std::string> save_asset(const AppHandle& app, std::string data, std::string ext) {
  auto bytes = base64_decode_text(data);
  if (!bytes) return fail("base64 decode: " + bytes.error().message);
  return store_asset_bytes(app, *bytes, std::move(ext));
}

Result<std::string> read_asset(const AppHandle& app, std::string reference) {
  std::string_view name = reference;
  // Without the prefix, the reference is taken as a bare file name.
  if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  if (!is_plain_file_name(name)) return not_plain("asset reference");
  auto folder = assets_dir(app);
  if (!folder) return std::unexpected(folder.error());
  auto bytes = read_whole_file(*folder / name);
  if (!bytes) return fail("read asset " + std::string(name) + ": " + bytes.error().message);
  const std::string_view media_type = asset_media_type(name);
  std::string out;
  // The space needed is 5 for "data:", plus the media type, plus 8 for ";base64,", plus four
  // characters for every started three bytes. For 10 bytes of PNG that is 5 + 9 + 8 + (12 / 3 * 4
  // = 16) = 38.
  out.reserve(5 + media_type.size() + 8 + (bytes->size() + 2) / 3 * 4);
  out.append("data:").append(media_type).append(";base64,").append(base64_encode(*bytes));
  return out;
}

}  // namespace tavro
