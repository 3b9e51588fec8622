#include "storage/capture_dir.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/content_id.hpp"
#include "data_home.hpp"

namespace tavro {
namespace {

class CaptureDir : public testing::DataHome {
 protected:
  void SetUp() override {
    DataHome::SetUp();
    captures_ = root() / "captures";
    std::filesystem::create_directories(captures_);
  }

  std::filesystem::path captures_;

  std::vector<std::string> scan(const std::filesystem::path& dir) {
    return Json::parse(ok("scan_capture_dir", {{"dir", dir.string()}})).get<std::vector<std::string>>();
  }
  Answer import(const std::vector<std::string>& rels) {
    return call("import_capture_files", {{"dir", captures_.string()}, {"rels", rels}});
  }
};

TEST_F(CaptureDir, ScanFindsImagesThreeLevelsDownInByteOrder) {
  for (const char* rel : {"a.png", "B.png", "a b.jpg", "HOME.PNG", "shot.JpEg", "é.png", "en-US/iPhone-01Home.png",
                          "l1/l2/l3/deep3.png", "l1/l2/l3/l4/deep4.png", ".png", "notes.txt", "png", "x.png.bak"}) {
    write(captures_ / rel, "img");
  }
  std::filesystem::create_directories(captures_ / "empty.png");  // a folder is walked, not listed
  EXPECT_EQ(scan(captures_),
            (std::vector<std::string>{"B.png", "HOME.PNG", "a b.jpg", "a.png", "en-US/iPhone-01Home.png",
                                      "l1/l2/l3/deep3.png", "shot.JpEg", "é.png"}));
  // A relative or untidy folder name is made canonical first.
  EXPECT_EQ(scan(captures_ / "en-US" / ".." / "l1"),
            (std::vector<std::string>{"l2/l3/deep3.png", "l2/l3/l4/deep4.png"}));
}

TEST_F(CaptureDir, ScanGoesOnPastEntriesThatCannotBeRead) {
  for (const char* rel : {"a.png", "m.png", "z.png", "sub/b.png"}) write(captures_ / rel, "img");
  // Neither a dangling link, a link to itself nor a pipe can be read, even by
  // root; named as images they are listed by name, otherwise skipped.
  std::filesystem::create_symlink(captures_ / "missing", captures_ / "gone.png");
  std::filesystem::create_symlink(captures_ / "loop.png", captures_ / "loop.png");
  std::filesystem::create_symlink(captures_ / "loop", captures_ / "loop");
  ASSERT_EQ(::mkfifo((captures_ / "pipe.png").c_str(), 0600), 0);
  std::filesystem::create_symlink(captures_ / "sub" / "loop", captures_ / "sub" / "loop");
  EXPECT_EQ(scan(captures_),
            (std::vector<std::string>{"a.png", "gone.png", "loop.png", "m.png", "pipe.png", "sub/b.png", "z.png"}));
}

TEST_F(CaptureDir, ScanStopsAt500Paths) {
  for (int i = 0; i < 600; ++i) write(captures_ / std::string("s").append(std::to_string(i)).append(".png"), "");
  EXPECT_EQ(scan(captures_).size(), 500u);
}

TEST_F(CaptureDir, ScanOfSomethingElseThanAFolder) {
  write(captures_ / "file.png", "img");
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {captures_ / "file.png", "not a directory"},
      {captures_ / "missing", "No such file or directory"},
  };
  for (const auto& [dir, text] : cases) {
    const Answer answer = call("scan_capture_dir", {{"dir", dir.string()}});
    EXPECT_FALSE(answer.ok) << dir;
    EXPECT_EQ(answer.text, text) << dir;
  }
}

// Root lists any folder, so the scans run as an ordinary user: the test's own,
// or "nobody" when the tests run as root.
TEST_F(CaptureDir, AChosenFolderThatCannotBeListedAnswersWhyWhileSubFoldersAreSkipped) {
  write(captures_ / "a.png", "img");
  write(captures_ / "closed/b.png", "img");
  const auto locked = root() / "locked";
  write(locked / "c.png", "img");
  using std::filesystem::perms;
  for (const auto& folder : {root(), captures_}) std::filesystem::permissions(folder, perms(0755));
  for (const auto& folder : {captures_ / "closed", locked}) std::filesystem::permissions(folder, perms::none);
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_TRUE(::geteuid() != 0 || nobody);
  const uid_t uid = nobody ? nobody->pw_uid : 0;
  const gid_t gid = nobody ? nobody->pw_gid : 0;

  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
          std::_Exit(2);
        }
        for (const auto& folder : {locked, captures_}) {
          const Answer answer = call("scan_capture_dir", {{"dir", folder.string()}});
          std::fprintf(stderr, "[%s %s]", answer.ok ? "ok" : "failed", answer.text.c_str());
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), R"(\[failed Permission denied\]\[ok \["a.png"\]\])");
  for (const auto& folder : {captures_ / "closed", locked}) std::filesystem::permissions(folder, perms::owner_all);
}

TEST_F(CaptureDir, ImportStoresAssetsInTheOrderSent) {
  write(captures_ / "en-US/01.png", "english");
  write(captures_ / "HOME.PNG", "home");
  write(captures_ / "noext", "raw");
  const std::vector<std::string> rels = {"HOME.PNG", "en-US\\01.png", "./en-US/../en-US/01.png", "noext",
                                         (captures_ / "HOME.PNG").string()};
  const Json expected = Json::array({
      {{"rel", rels[0]}, {"reference", "asset://" + content_id("home") + ".PNG"}},
      {{"rel", rels[1]}, {"reference", "asset://" + content_id("english") + ".png"}},
      {{"rel", rels[2]}, {"reference", "asset://" + content_id("english") + ".png"}},
      {{"rel", rels[3]}, {"reference", "asset://" + content_id("raw") + ".png"}},
      {{"rel", rels[4]}, {"reference", "asset://" + content_id("home") + ".PNG"}},
  });
  const Answer first = import(rels);
  ASSERT_TRUE(first.ok) << first.text;
  EXPECT_EQ(first.text, expected.dump());
  const auto stored = names_in(data() / "assets");
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(read(data() / "assets" / (content_id("home") + ".PNG")), "home");

  // Importing again writes no new asset files.
  EXPECT_EQ(import(rels).text, expected.dump());
  EXPECT_EQ(names_in(data() / "assets"), stored);
}

TEST_F(CaptureDir, ImportRefusesPathsOutsideTheFolderBeforeStoringAnything) {
  write(root() / "outside.png", "secret");
  write(root() / "elsewhere/out.png", "secret");
  std::filesystem::create_directory_symlink(root() / "elsewhere", captures_ / "link");
  std::filesystem::create_symlink(root() / "outside.png", captures_ / "alias.png");
  write(captures_ / "in.png", "in");

  // The scan lists the file behind the link under its path in the folder.
  EXPECT_EQ(scan(captures_), (std::vector<std::string>{"alias.png", "in.png", "link/out.png"}));

  const std::string refused[] = {"../outside.png",  (root() / "outside.png").string(), "link/out.png", "alias.png",
                                 "..\\outside.png", "in.png/../../outside.png"};
  for (const auto& rel : refused) {
    const Answer answer = import({rel});
    EXPECT_FALSE(answer.ok) << rel;
    EXPECT_EQ(answer.text, rel + ": outside import folder");
  }
  EXPECT_FALSE(std::filesystem::exists(data()));
}

// The system's calls would end the path at the NUL and name another file.
TEST_F(CaptureDir, APathHoldingANulIsRefused) {
  write(captures_ / "a", "cut short");
  write(captures_ / "a.png", "img");
  const std::string dir = captures_.string();
  const std::string nul(1, '\0');
  struct Case {
    std::string command;
    Json args;
    std::string refusal;
  };
  const Case cases[] = {
      {"scan_capture_dir", {{"dir", dir + nul + "x"}}, dir + nul + "x: the path holds a NUL character"},
      {"import_capture_files",
       {{"dir", dir + nul + "x"}, {"rels", {"a.png"}}},
       dir + nul + "x: the path holds a NUL character"},
      {"import_capture_files",
       {{"dir", dir}, {"rels", {"a" + nul + ".png"}}},
       "a" + nul + ".png: the path holds a NUL character"},
      {"import_capture_files",
       {{"dir", dir}, {"rels", {"a.png", "a" + nul}}},
       "a" + nul + ": the path holds a NUL character"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.args.dump();
    EXPECT_EQ(answer.text, c.refusal) << c.args.dump();
  }
  // Nothing of "a" was stored; "a.png" of the last case was, before the refusal.
  EXPECT_EQ(names_in(data() / "assets"), std::vector<std::string>{content_id("img") + ".png"});
}

TEST_F(CaptureDir, ImportSizeLimitIsExactly20MiB) {
  for (const auto& [name, size] : {std::pair{"limit.png", 20'971'520}, std::pair{"over.png", 20'971'521}}) {
    write(captures_ / name, "");
    std::filesystem::resize_file(captures_ / name, size);
  }
  const Answer at_limit = import({"limit.png"});
  ASSERT_TRUE(at_limit.ok) << at_limit.text;
  EXPECT_EQ(std::filesystem::file_size(data() / "assets" / (content_id(std::string(20'971'520, '\0')) + ".png")),
            20'971'520u);
  EXPECT_EQ(import({"over.png"}).text, "over.png: file too large");
}

TEST_F(CaptureDir, FirstFailingEntryEndsTheImport) {
  write(captures_ / "a.png", "a");
  ASSERT_EQ(::mkfifo((captures_ / "pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directories(captures_ / "folder.png");
  const std::pair<std::string, std::string> failures[] = {
      {"missing.png", "missing.png: No such file or directory"},
      {"folder.png", "folder.png: Is a directory"},
      {"pipe.png", "pipe.png: not a regular file"},  // answered, never waited on
  };
  for (const auto& [rel, text] : failures) {
    const Answer answer = import({"a.png", rel, "a.png"});
    EXPECT_FALSE(answer.ok) << rel;
    EXPECT_EQ(answer.text, text);
  }
  // What was stored before the failure stays.
  EXPECT_EQ(names_in(data() / "assets"), std::vector<std::string>{content_id("a") + ".png"});
}

TEST_F(CaptureDir, ImportTakesTheFirst500Entries) {
  write(captures_ / "a.png", "a");
  std::vector<std::string> rels(500, "a.png");
  rels.push_back("missing.png");  // ignored, so no error
  const Answer answer = import(rels);
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text).size(), 500u);
}

}  // namespace
}  // namespace tavro
