#include "base/files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "data_home.hpp"
#include "storage/assets.hpp"
#include "storage/autosave.hpp"
#include "storage/user_templates.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The umask in force, read without changing it for good.
unsigned current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class Files : public testing::DataHome {};

// A replaced file keeps its permission bits whatever the umask would give a
// new one; a new file gets the umask's mode, as any file the user creates.
TEST_F(Files, AtomicReplaceKeepsTheModeOfTheFileItReplaces) {
  struct Case {
    const char* name;
    std::optional<unsigned> before;  // none: no file yet
    unsigned after;
  };
  const Case cases[] = {
      {"private", 0600u, 0600u},
      {"group readable", 0640u, 0640u},
      {"wider than the umask", 0666u, 0666u},
      {"read-only for others", 0604u, 0604u},
      {"new file", std::nullopt, 0666u & ~current_umask()},
  };
  for (const auto& c : cases) {
    const fs::path file = root() / (std::string(c.name) + ".json");
    if (c.before) {
      write(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
    }
    ASSERT_TRUE(write_file_atomic(file, "new").has_value()) << c.name;
    EXPECT_EQ(read(file), "new") << c.name;
    EXPECT_EQ(mode_of(file), c.after) << c.name;
  }
}

// Each command that replaces a file through the atomic write: the automatic
// save written twice over a private file stays private.
TEST_F(Files, AutosaveKeepsAPrivateFilePrivate) {
  ASSERT_EQ(ok("write_autosave", {{"json", "first"}}), "null");
  const fs::path file = data() / "tavro-autosave.json";
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(ok("write_autosave", {{"json", "second"}}), "null");
  ASSERT_EQ(ok("write_autosave", {{"json", "third"}}), "null");
  EXPECT_EQ(read(file), "third");
  EXPECT_EQ(mode_of(file), 0600u);
}

// Content-addressed stores never replace a file; what they create gets the
// umask's mode.
TEST_F(Files, StoredAssetsAndTemplatesGetTheUsualMode) {
  const unsigned usual = 0666u & ~current_umask();
  ASSERT_TRUE(store_asset_bytes(AppHandle{}, "abc", "png").has_value());
  const auto id = save_user_template(AppHandle{}, R"({"schema":1})");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(mode_of(data() / "assets" / "4aa3e4b34416e6c9.png"), usual);
  EXPECT_EQ(mode_of(data() / "templates" / (*id + ".tavrotemplate")), usual);
}

TEST_F(Files, RenameIfAbsentNeverReplaces) {
  write(root() / "a", "a");
  write(root() / "b", "b");
  const auto taken = rename_if_absent(root() / "a", root() / "b");
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(*taken);
  EXPECT_EQ(read(root() / "a"), "a");
  EXPECT_EQ(read(root() / "b"), "b");
  const auto moved = rename_if_absent(root() / "a", root() / "c");
  ASSERT_TRUE(moved.has_value());
  EXPECT_TRUE(*moved);
  EXPECT_FALSE(fs::exists(root() / "a"));
  EXPECT_EQ(read(root() / "c"), "a");
  EXPECT_FALSE(rename_if_absent(root() / "missing", root() / "d").has_value());
}

}  // namespace
}  // namespace tavro
