#include "storage/assets.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/base64.hpp"
#include "base/content_id.hpp"
#include "data_home.hpp"

namespace tavro {
namespace {

class Assets : public testing::DataHome {
 protected:
  std::filesystem::path assets() const { return data() / "assets"; }

  // Calls save_asset with the bytes base64-encoded, then parses the JSON string answer into the
  // plain reference text.
  std::string save(std::string_view bytes, const std::string& ext) {
    return Json::parse(ok("save_asset", {{"data", base64_encode(bytes)}, {"ext", ext}})).get<std::string>();
  }
};

TEST_F(Assets, SaveThenReadRoundTrips) {
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::string reference = save(bytes, "png");
  EXPECT_EQ(reference, "asset://" + content_id(bytes) + ".png");
  // The stored file is named content id plus extension and holds the exact bytes, including the
  // NUL and 0xff.
  EXPECT_EQ(read(assets() / (content_id(bytes) + ".png")), bytes);
  EXPECT_EQ(ok("read_asset", {{"reference", reference}}), Json("data:image/png;base64," + base64_encode(bytes)).dump());
}

TEST_F(Assets, EqualBytesAreStoredOnce) {
  const std::string first = save("same bytes", "jpg");
  const auto file = assets() / (content_id("same bytes") + ".jpg");
  // An old time stamp makes any rewrite visible.
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  // The mtime of the stored file is set to a fixed second in the past.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);

  EXPECT_EQ(save("same bytes", "jpg"), first);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The unchanged mtime shows that the second save of equal bytes returned the same reference
  // without rewriting the file.
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);

  // Another extension is another file with the same id; no temporary file stays.
  EXPECT_EQ(save("same bytes", "webp"), "asset://" + content_id("same bytes") + ".webp");
  // The folder holds exactly these two names. Any leftover temporary file would appear here.
  EXPECT_EQ(names_in(assets()),
            (std::vector<std::string>{content_id("same bytes") + ".jpg", content_id("same bytes") + ".webp"}));
}

TEST_F(Assets, EmptyExtensionAndEmptyData) {
  // An empty extension falls back to "png".
  EXPECT_EQ(save("x", ""), "asset://" + content_id("x") + ".png");
  // Empty data is still stored, as a zero-length file under its own id.
  EXPECT_EQ(ok("save_asset", {{"data", ""}, {"ext", "gif"}}), "\"asset://bd60acb658c79e45.gif\"");
  EXPECT_EQ(std::filesystem::file_size(assets() / "bd60acb658c79e45.gif"), 0u);
}

TEST_F(Assets, BadBase64IsRefusedAndWritesNothing) {
  const char* cases[] = {
      "abc",       // not a whole group
      "Zg",        // missing padding
      "Zh==",      // stray bits under the padding
      "Zm9=",      // stray bits with one pad
      "Zm9v\n",    // a line break
      "Zm9v!A==",  // outside the alphabet
      "Zm9-",      // URL-safe alphabet
  };
  for (const char* data : cases) {
    const Answer answer = call("save_asset", {{"data", data}, {"ext", "png"}});
    EXPECT_FALSE(answer.ok) << data;
    EXPECT_TRUE(answer.text.starts_with("base64 decode: ")) << data << ": " << answer.text;
  }
  // Not even the data folder exists afterwards, so the decode is checked before any folder is
  // made.
  EXPECT_FALSE(std::filesystem::exists(data()));
}

TEST_F(Assets, ExtensionThatLeavesTheFolderIsRefused) {
  // The cases cover a separator, parent paths, a backslash, a drive colon and an embedded NUL.
  // Each must be refused as an extension.
  const std::string cases[] = {"a/b", "/../../x", "..\\x", "c:", std::string("p\0ng", 4)};
  for (const auto& ext : cases) {
    const Answer answer = call("save_asset", {{"data", "Zm9v"}, {"ext", ext}});
    EXPECT_FALSE(answer.ok) << ext;
    EXPECT_EQ(answer.text, "asset extension is not a plain file name") << ext;
  }
  EXPECT_FALSE(std::filesystem::exists(data()));
}

TEST_F(Assets, ReadServesByNameAndRefusesNamesOutsideTheFolder) {
  const std::string id = content_id("img");
  // One id is stored under six extensions. Two more names are written directly into the folder.
  for (const char* ext : {"svg", "JPG", "jpeg", "webp", "gif", "png"}) save("img", ext);
  write(assets() / "noext", "img");
  write(assets() / ".svg", "img");

  // Extension matching is case-sensitive. Any name without a known extension, such as ".JPG", none
  // at all, or a bare leading dot, is served as image/png.
  const std::pair<std::string, const char*> served[] = {
      {"asset://" + id + ".svg", "image/svg+xml"},
      {id + ".svg", "image/svg+xml"},  // the bare stored name
      {"asset://" + id + ".JPG", "image/png"},
      {"asset://" + id + ".jpeg", "image/jpeg"},
      {"asset://" + id + ".webp", "image/webp"},
      {"asset://" + id + ".gif", "image/gif"},
      {"asset://noext", "image/png"},
      {"asset://.svg", "image/png"},  // a leading dot starts no extension
  };
  for (const auto& [reference, media_type] : served) {
    EXPECT_EQ(ok("read_asset", {{"reference", reference}}),
              Json(std::string("data:") + media_type + ";base64," + base64_encode(std::string_view("img"))).dump())
        << reference;
  }

  const std::string refused[] = {
      "ASSET://" + id + ".png",  // the prefix is case-sensitive, so "/" remains
      "asset://../" + id + ".png",
      "asset://..",
      "asset://.",
      "asset://",
      "",
      "asset://assets/" + id + ".png",
      "..\\com.dunmo.tavro\\x",
      "asset://C:x.png",
      std::string("asset://a\0b", 11),
      "/etc/passwd",
  };
  for (const auto& reference : refused) {
    const Answer answer = call("read_asset", {{"reference", reference}});
    EXPECT_FALSE(answer.ok) << reference;
    EXPECT_EQ(answer.text, "asset reference is not a plain file name") << reference;
  }
}

TEST_F(Assets, MissingAssetNamesTheFileAndTheSystemText) {
  const Answer answer = call("read_asset", {{"reference", "asset://0000000000000000.png"}});
  EXPECT_FALSE(answer.ok);
  // The error text joins the stored name with the system's message.
  EXPECT_EQ(answer.text, "read asset 0000000000000000.png: No such file or directory");
}

TEST_F(Assets, DataFolderThatCannotBeMadeGivesTheSystemText) {
  // A file occupies the data folder's path, so creating the folder fails. The answer is the system
  // text alone.
  write(data(), "a file where the folder should be");
  const Answer answer = call("save_asset", {{"data", "Zm9v"}, {"ext", "png"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "Not a directory");
}

}  // namespace
}  // namespace tavro
