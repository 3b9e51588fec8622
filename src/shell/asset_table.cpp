/*
 * Serves the packed interface files: it finds an entry for a request path, expands its Brotli data
 * and picks a media type. Entries point into one blob and are sorted by path with a leading slash.
 * lookup_asset turns a request into candidate paths, and find_asset binary-searches each one.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii.hpp"

namespace tavro {

// lower_bound needs entries sorted ascending by path. A hit must match exactly, so a prefix match
// counts as a miss.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == table.entries.end() || it->path != path) return nullptr;
  return &*it;
}

// For "/about" the candidates are "/about", "/about.html", "/about/index.html" and finally
// "/index.html", so any unknown path falls back to the index page when the table has one.
const AssetEntry* lookup_asset(const AssetTable& table, std::string_view request_path) {
  std::string text;
  if (request_path.empty()) {
    text = "index.html";
  } else {
    text = request_path.starts_with('/') ? request_path.substr(1) : request_path;
  }
  auto try_path = [&](const std::string& candidate) -> const AssetEntry* {
    return find_asset(table, candidate.starts_with('/') ? candidate : "/" + candidate);
  };
  for (const std::string& candidate : {text, text + ".html", text + "/index.html", std::string("index.html")}) {
    if (const AssetEntry* entry = try_path(candidate)) return entry;
  }
  return nullptr;
}

Result<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry) {
  // The buffer is sized to the recorded raw size. More output than that ends without success, and
  // a shorter result fails the size check, so both count as corrupt.
  std::string out(entry.raw_size, '\0');
  std::size_t decoded = out.size();
  const auto status = BrotliDecoderDecompress(entry.size, table.blob + entry.offset, &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.raw_size) {
    return fail("asset " + std::string(entry.path) + ": corrupt Brotli stream");
  }
  return out;
}

std::string media_type(std::string_view path, std::string_view bytes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kByExtension{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  // An extension counts only when the last dot comes after the last slash: "/a.b/file" has none
  // and falls through to the content checks. Lowercasing makes "LOGO.PNG" give image/png.
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(path.substr(dot + 1));
    ext = ascii_lower(std::move(ext));
    for (const auto& [known, type] : kByExtension) {
      if (known == ext) return std::string(type);
    }
  }
  // Without a known extension, fixed leading-byte signatures pick an image or font type. Content
  // whose first non-whitespace character is '<' is then taken as HTML.
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (bytes.starts_with("wOF2")) return "font/woff2";
  if (bytes.starts_with("wOFF")) return "font/woff";
  const auto first = bytes.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && bytes[first] == '<') return "text/html";
  return "application/octet-stream";
}

}  // namespace tavro
