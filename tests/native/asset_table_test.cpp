/*
 * Tests the table of packed web assets: lookup_asset maps a request path to a stored entry,
 * decompress_asset turns an entry's Brotli bytes back into the original text, and media_type picks
 * a content type from a path and its bytes. PackedTable compresses a few small files into one blob
 * with matching entries, and fixture() keeps one such table for all tests. Each lookup and
 * decompress call reads through the AssetTable view, which points into that blob.
 */
#include "shell/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tavro {
namespace {

// A small table built the way the packer builds the real one.
class PackedTable {
 public:
  explicit PackedTable(std::vector<std::pair<std::string, std::string>> files) {
    // Sorting orders the entries by path, so the test table has the same path order as the packed
    // one.
    std::sort(files.begin(), files.end());
    for (auto& [path, raw] : files) {
      // The buffer starts at Brotli's worst-case bound for this input plus some slack. Only the
      // first `size` bytes are kept afterwards.
      std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
      std::size_t size = out.size();
      // `size` goes in as the buffer capacity and comes back as the count of compressed bytes
      // written. Quality 5 with the default window and generic mode.
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                            reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data()));
      paths_.push_back(path);
      // The offset is taken before appending, so each entry points at the start of its own bytes.
      // For example, the first path gets 0 and the second gets the first file's compressed size.
      offsets_.push_back(blob_.size());
      sizes_.push_back(size);
      raw_sizes_.push_back(raw.size());
      blob_ += out.substr(0, size);
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      entries_.push_back(AssetEntry{paths_[i], offsets_[i], sizes_[i], raw_sizes_[i]});
    }
  }
  // The returned view borrows entries_ and blob_. It is valid only while this PackedTable lives.
  AssetTable table() const { return AssetTable{entries_, reinterpret_cast<const std::uint8_t*>(blob_.data())}; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::size_t> offsets_, sizes_, raw_sizes_;
  std::string blob_;
  std::vector<AssetEntry> entries_;
};

const PackedTable& fixture() {
  // This is a function-local static, built once on first use. It outlives every test that borrows
  // its table.
  static const PackedTable packed({
      {"/index.html", "<!doctype html><div id=\"root\"></div>"},
      {"/icon.svg", "<svg/>"},
      {"/about.html", "about"},
      {"/docs/index.html", "docs"},
      {"/assets/index-abc.js", "console.log(1)"},
  });
  return packed;
}

TEST(AssetTable, FollowsThePageLookupOrder) {
  // These cases fix the fallbacks. An empty path, "/" or a bare name resolves with a leading
  // slash. An extensionless path tries ".html" and then "/index.html". A trailing slash, an
  // unknown path or a different letter case all end at "/index.html".
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"/icon.svg", "/icon.svg"},
      {"icon.svg", "/icon.svg"},
      {"//icon.svg", "/icon.svg"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/index.html"},
      {"/no/such/file", "/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/ICON.SVG", "/index.html"},
  };
  const AssetTable table = fixture().table();
  for (const auto& [request, served] : cases) {
    const AssetEntry* entry = lookup_asset(table, request);
    ASSERT_NE(entry, nullptr) << request;
    EXPECT_EQ(entry->path, served) << request;
  }
}

TEST(AssetTable, DecompressesOnRequest) {
  const AssetTable table = fixture().table();
  auto page = decompress_asset(table, *lookup_asset(table, "/"));
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, "<!doctype html><div id=\"root\"></div>");

  // Copying the entry and raising raw_size by one checks that decompression refuses output whose
  // length differs from the recorded size.
  AssetEntry corrupt = *find_asset(table, "/icon.svg");
  corrupt.raw_size += 1;
  EXPECT_FALSE(decompress_asset(table, corrupt));
}

TEST(AssetTable, ChoosesTheMediaTypeByExtensionThenContent) {
  // The extension is matched without regard to case, as "/ICON.PNG" shows. When the extension
  // gives no type, the bytes are sniffed. A dot inside a folder name, as in "/v1.2/data", yields
  // no type on its own.
  const std::tuple<const char*, std::string, const char*> cases[] = {
      {"/index.html", "", "text/html"},
      {"/assets/index-1.js", "", "text/javascript"},
      {"/assets/index-1.css", "", "text/css"},
      {"/icon.svg", "", "image/svg+xml"},
      {"/assets/inter-latin-400-normal-x.woff2", "", "font/woff2"},
      {"/assets/inter-latin-400-normal-x.woff", "", "font/woff"},
      {"/ICON.PNG", "", "image/png"},
      {"/blob", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/blob", std::string("\xff\xd8\xff\xe0", 4), "image/jpeg"},
      {"/page", "  <html>", "text/html"},
      {"/v1.2/data", "\x01\x02", "application/octet-stream"},
  };
  for (const auto& [path, bytes, type] : cases) EXPECT_EQ(media_type(path, bytes), type) << path;
}

}  // namespace
}  // namespace tavro
