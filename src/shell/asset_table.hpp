#pragma once
// The packed interface: every file of the built interface, Brotli-compressed,
// keyed by its path ("/index.html", "/assets/...").
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavro {

struct AssetEntry {
  std::string_view path;
  std::size_t offset;  // of its Brotli stream in the table's blob
  std::size_t size;
  std::size_t raw_size;
};

// Entries sorted by path (the packer writes them so); nothing is done at start.
struct AssetTable {
  std::span<const AssetEntry> entries;
  const std::uint8_t* blob = nullptr;
};

const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The page's lookup: an empty path is `index.html`; one leading "/" is dropped;
// then the text, the text + ".html", the text + "/index.html", and `index.html`.
const AssetEntry* lookup_asset(const AssetTable& table, std::string_view request_path);

Result<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry);

// The media type from the file's extension, and from its first bytes when the
// extension says nothing.
std::string media_type(std::string_view path, std::string_view bytes);

}  // namespace tavro
