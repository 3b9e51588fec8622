/*
 * Tests the user-template commands against the templates folder of a fresh data home. Saving
 * stores the text in a file named after its content id, so equal text gives one file and the id
 * comes back. Saves over the size limit are refused and write nothing. Delete checks the id before
 * touching any file. Listing returns id and json pairs only for readable template files.
 */
#include "storage/user_templates.hpp"

#include <sys/stat.h>

#include "base/content_id.hpp"
#include "data_home.hpp"

namespace tavro {
namespace {

// Adds folder(), the templates subfolder under the data home, which every test inspects after its
// calls.
class UserTemplates : public testing::DataHome {
 protected:
  std::filesystem::path folder() const { return data() / "templates"; }
};

TEST_F(UserTemplates, SizeLimitAtTheExactByteCount) {
  // Multi-byte text: the limit counts UTF-8 bytes, not characters.
  std::string at_limit = "{\"n\":\"é";
  // The prefix is 8 bytes, because é takes two, so the x run fills the text to exactly 5,242,880
  // bytes with the closing two.
  at_limit += std::string(5'242'880 - at_limit.size() - 2, 'x') + "\"}";
  ASSERT_EQ(at_limit.size(), 5'242'880u);
  EXPECT_EQ(ok("save_user_template", {{"json", at_limit}}), Json(content_id(at_limit)).dump());

  // One trailing space makes 5,242,881 bytes, a single byte over, and the folder check below shows
  // a refused save leaves no file.
  const Answer over = call("save_user_template", {{"json", at_limit + " "}});
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.text, "template too large");
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{content_id(at_limit) + ".tavrotemplate"});
}

TEST_F(UserTemplates, SameTextTwiceIsOneFile) {
  const std::string text = R"({"schema":1,"meta":{"name":"Hero"},"slide":{}})";
  const std::string id = ok("save_user_template", {{"json", text}});
  EXPECT_EQ(ok("save_user_template", {{"json", text}}), id);
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{content_id(text) + ".tavrotemplate"});
  EXPECT_EQ(read(folder() / (content_id(text) + ".tavrotemplate")), text);
  EXPECT_EQ(ok("list_user_templates"), Json::array({{{"id", content_id(text)}, {"json", text}}}).dump());
}

TEST_F(UserTemplates, DeleteChecksTheIdBeforeTouchingFiles) {
  const std::string text = "{\"a\":1}";
  const std::string id = content_id(text);
  ok("save_user_template", {{"json", text}});
  write(data() / "victim.tavrotemplate", "outside the templates folder");

  // Covers empty, dotted, slashed, path-escaping, non-hex, space-padded and NUL-carrying ids; the
  // untouched victim file shows none reached the file system.
  const std::string refused[] = {"", "ab.cd", "a/b", "../victim", "g1", " ab", "ab ", std::string("ab\0", 3)};
  for (const auto& bad : refused) {
    const Answer answer = call("delete_user_template", {{"id", bad}});
    EXPECT_FALSE(answer.ok) << bad;
    EXPECT_EQ(answer.text, "invalid template id") << bad;
  }
  EXPECT_TRUE(std::filesystem::exists(data() / "victim.tavrotemplate"));

  // A well-formed id with no file still answers null, and uppercase hex passes the check.
  EXPECT_EQ(ok("delete_user_template", {{"id", "ABCDEF0123456789"}}), "null");  // well formed, missing
  EXPECT_EQ(ok("delete_user_template", {{"id", id}}), "null");
  EXPECT_TRUE(names_in(folder()).empty());
  EXPECT_EQ(ok("list_user_templates"), "[]");
}

TEST_F(UserTemplates, ListingSkipsWhatIsNotAUsableTemplate) {
  // Only these three are expected; every other entry written below has a wrong-case or extra
  // extension, an empty stem, invalid UTF-8, one byte too many, or is a directory, broken link or
  // pipe.
  const std::pair<std::string, std::string> listed[] = {
      {"0123456789abcdef", "{\"t\":1}"},
      {"notes", "{\"hand\":\"placed\"}"},  // any stem is listed
      {"x.y", "{}"},                       // only the last dot counts
  };
  for (const auto& [stem, text] : listed) write(folder() / (stem + ".tavrotemplate"), text);
  write(folder() / "UPPER.TAVROTEMPLATE", "{}");
  write(folder() / "backup.tavrotemplate.bak", "{}");
  write(folder() / ".tavrotemplate", "{}");
  write(folder() / "plain", "{}");
  write(folder() / "bad-text.tavrotemplate", "{\"\xff\"}");
  write(folder() / "\xff.tavrotemplate", "{}");
  write(folder() / "huge.tavrotemplate", std::string(5'242'881, ' '));
  std::filesystem::create_directories(folder() / "folder.tavrotemplate");
  // Entries that cannot be read at all (even by root) are passed over too.
  std::filesystem::create_symlink(folder() / "missing", folder() / "gone.tavrotemplate");
  std::filesystem::create_symlink(folder() / "loop.tavrotemplate", folder() / "loop.tavrotemplate");
  ASSERT_EQ(::mkfifo((folder() / "pipe.tavrotemplate").c_str(), 0600), 0);

  const Json answer = Json::parse(ok("list_user_templates"));
  ASSERT_TRUE(answer.is_array());
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& entry : answer) {
    ASSERT_EQ(entry.begin().key(), "id");  // members in the order id, json
    got.emplace_back(entry["id"], entry["json"]);
  }
  // Both sides are sorted, so the listing's order is not part of the check.
  std::sort(got.begin(), got.end());
  std::vector<std::pair<std::string, std::string>> expected(std::begin(listed), std::end(listed));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);

  // A hand-placed template whose stem is not hexadecimal cannot be deleted.
  EXPECT_EQ(call("delete_user_template", {{"id", "notes"}}).text, "invalid template id");
}

}  // namespace
}  // namespace tavro
