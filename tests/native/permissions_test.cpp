/*
 * Tests the shell's permission checks against the capability of an AppContext built once from an
 * empty AssetTable. check_operation is tested by window label, packed-page flag, service and
 * operation. check_fs_path is tested to keep paths inside the home folder after resolving dots and
 * symbolic links. check_url is tested to allow only web, mail and phone links. The FsScope fixture
 * builds a fresh temporary tree for each test: a home folder, an outside folder with secret.txt,
 * and links out of home, within it and to home itself. Refusal texts are compared in full against
 * the strings built by forbidden and leads_out.
 */
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/app_context.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// The function-local static builds the context on the first call, and every test in the process
// then shares the same capability.
const AppCapability& capability() {
  static const AppContext context = build_app_context(AssetTable{}, {}, false);
  return context.capability;
}

TEST(Permissions, GrantsOnlyTheListedOperationsToTheMainPackedPage) {
  // The two fields are the window label and the packed-page flag, as the failure message prints
  // them.
  const PageCaller main{"main", true};
  // Each row gives the caller, service, operation and whether it must pass. The last three rows
  // show that another window, or main when it is not a packed page, is refused even operations
  // main is granted.
  const std::tuple<PageCaller, const char*, const char*, bool> cases[] = {
      {main, "fs", "read_text_file", true},
      {main, "fs", "write_file", true},
      {main, "fs", "mkdir", true},
      {main, "fs", "remove", false},
      {main, "dialog", "open", true},
      {main, "dialog", "save", true},
      {main, "dialog", "message", false},
      {main, "dialog", "ask", false},
      {main, "process", "restart", true},
      {main, "process", "exit", false},
      {main, "updater", "check", true},
      {main, "updater", "download_and_install", true},
      {main, "opener", "open_url", true},
      {main, "path", "join", true},
      {main, "app", "version", true},
      {main, "shell", "execute", false},
      {{"other", true}, "fs", "read_text_file", false},
      {{"main", false}, "fs", "read_text_file", false},
      {{"main", false}, "app", "version", false},
  };
  for (const auto& [caller, service, operation, allowed] : cases) {
    EXPECT_EQ(check_operation(capability(), caller, service, operation).has_value(), allowed)
        << caller.window_label << " " << caller.packed_page << " " << service << "." << operation;
  }
  // A refusal's message names the operation as "service.operation".
  EXPECT_EQ(check_operation(capability(), main, "dialog", "message").error().message, "dialog.message not allowed");
}

class FsScope : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test processes apart. remove_all first clears a
    // tree left by a run that never reached TearDown.
    root_ = fs::temp_directory_path() / ("tavro-perm-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    home_ = root_ / "home";
    fs::create_directories(home_ / "docs");
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "secret.txt") << "secret";
    // link-out leads outside home, link-in stays inside it, and home-link is a second spelling of
    // home from outside it.
    fs::create_directory_symlink(root_ / "outside", home_ / "link-out");
    fs::create_directory_symlink(home_ / "docs", home_ / "link-in");
    fs::create_directory_symlink(home_, root_ / "home-link");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The plain refusal, used when a path is outside the home folder as written.
  std::string forbidden(const std::string& path, const fs::path& home) const {
    return "forbidden path: " + path + " (Tavro reads and writes files only inside the home folder " + home.string() +
           ")";
  }

  // The refusal for a path that looks inside home but leaves through a link. to is where the link
  // takes it.
  std::string leads_out(const std::string& path, const fs::path& to, const fs::path& home) const {
    return "forbidden path: " + path + " (a link on the way leads to " + to.string() +
           ", and Tavro reads and writes files only inside the home folder " + home.string() + ")";
  }

  fs::path root_, home_;
};

TEST_F(FsScope, AllowsTheHomeFolderAndBelowAfterResolvingDotsAndLinks) {
  // Paths that do not exist yet are allowed when they lie under home. home_ + "-sibling/x" is
  // refused although its text starts with home_'s, as are relative, empty and NUL-containing
  // paths.
  const std::pair<std::string, bool> cases[] = {
      {home_.string(), true},
      {(home_ / "docs").string(), true},
      {(home_ / "docs" / "new-file.png").string(), true},
      {(home_ / "not" / "yet" / "there.png").string(), true},
      {(home_ / "link-in" / "a.txt").string(), true},
      {(home_ / "docs" / ".." / "docs" / "a.txt").string(), true},
      {(home_ / ".." / "outside" / "secret.txt").string(), false},
      {(home_ / "docs" / ".." / ".." / "outside").string(), false},
      {(home_ / "link-out" / "secret.txt").string(), false},
      // ".." after a link climbs from where the link points, as the system does.
      {(home_ / "link-out" / ".." / "home" / "docs").string(), true},
      {(home_ / "link-in" / ".." / ".." / "outside").string(), false},
      {(root_ / "outside" / "secret.txt").string(), false},
      {home_.string() + "-sibling/x", false},
      {"/etc/passwd", false},
      {"relative/path.txt", false},
      {"", false},
      {std::string("/tmp/a\0b", 8), false},
  };
  for (const auto& [path, allowed] : cases) {
    EXPECT_EQ(check_fs_path(capability(), path, home_).has_value(), allowed) << path;
  }
}

// A path the system cannot look at is still placed inside or outside the
// scope: inside, it keeps the system's reason for the operation to answer
// with; outside, it is forbidden like any other.
TEST_F(FsScope, APathTheSystemCannotLookAtIsPlacedByWhereItLeads) {
  // A link to itself: resolving it fails with too many levels of symbolic links.
  fs::create_symlink(home_ / "loop", home_ / "loop");
  // 300 characters is longer than the 255-byte name limit of common Linux file systems.
  const std::string long_name(300, 'n');
  std::string long_path = home_.string();
  while (long_path.size() < 4900) long_path += "/" + std::string(200, 'd');
  struct Case {
    std::string path;
    bool inside;
    std::string unreachable;  // the system's reason, inside the scope
    fs::path leads_to;        // outside, through a link on the way
  };
  const Case cases[] = {
      {(home_ / long_name).string(), true, "File name too long", {}},
      {(home_ / "docs" / long_name / "a.json").string(), true, "File name too long", {}},
      {(home_ / "link-in" / long_name).string(), true, "File name too long", {}},
      {long_path, true, "", {}},  // no folder on the way exists: the operation meets the length
      {(home_ / "loop").string(), true, "Too many levels of symbolic links", {}},
      {(home_ / "loop" / "x.json").string(), true, "Too many levels of symbolic links", {}},
      {(home_ / "link-out" / long_name).string(), false, "", root_ / "outside" / long_name},
      {(root_ / "outside" / long_name).string(), false, "", {}},
      {(home_ / "loop" / ".." / ".." / "outside" / "secret.txt").string(), false, "", {}},
      {(home_ / long_name / ".." / ".." / "outside").string(), false, "", {}},
  };
  for (const auto& c : cases) {
    const auto checked = check_fs_path(capability(), c.path, home_);
    ASSERT_EQ(checked.has_value(), c.inside) << c.path;
    if (!c.inside) {
      EXPECT_EQ(checked.error().message,
                c.leads_to.empty() ? forbidden(c.path, home_) : leads_out(c.path, c.leads_to, home_));
      continue;
    }
    // unreachable converts to true when the system reported an error for an inside path. Its
    // message must match, and an inside path without one compares as "".
    EXPECT_EQ(checked->unreachable ? checked->unreachable.message() : "", c.unreachable) << c.path;
  }
}

// A path that reads as inside the home folder but leaves it through a link
// is refused with where it leads; one that is outside as written, or climbs
// out with "..", gets the plain refusal.
TEST_F(FsScope, ARefusalThroughALinkSaysWhereItLeads) {
  const fs::path written = home_ / "link-out" / "x.png";
  // Dots are resolved before links, so docs/../link-out is refused as leading through link-out to
  // root_/outside.
  const std::pair<fs::path, std::string> cases[] = {
      {written, leads_out(written.string(), root_ / "outside" / "x.png", home_)},
      {home_ / "link-out" / "secret.txt",
       leads_out((home_ / "link-out" / "secret.txt").string(), root_ / "outside" / "secret.txt", home_)},
      {home_ / "docs" / ".." / "link-out",
       leads_out((home_ / "docs" / ".." / "link-out").string(), root_ / "outside", home_)},
      {root_ / "outside" / "x.png", forbidden((root_ / "outside" / "x.png").string(), home_)},
      {home_ / ".." / "outside" / "x.png", forbidden((home_ / ".." / "outside" / "x.png").string(), home_)},
  };
  for (const auto& [path, text] : cases) {
    auto refused = check_fs_path(capability(), path.string(), home_);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().message, text);
  }
  // HOME may be a link: a path written through either spelling of it counts.
  const fs::path alias = root_ / "home-link";
  // With home given as the alias, paths written through the real home and through the alias are
  // both refused through link-out. The message names the alias as the home folder.
  for (const auto& [path, home] : {std::pair{written, alias}, std::pair{alias / "link-out" / "x.png", alias}}) {
    auto refused = check_fs_path(capability(), path.string(), home);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().message, leads_out(path.string(), root_ / "outside" / "x.png", home));
  }
}

TEST_F(FsScope, ComparesAgainstTheResolvedHomeFolder) {
  // HOME itself may be a link; paths through either spelling are inside.
  EXPECT_TRUE(check_fs_path(capability(), (home_ / "docs" / "x").string(), root_ / "home-link"));
  EXPECT_TRUE(check_fs_path(capability(), (root_ / "home-link" / "docs" / "x").string(), home_));
  // The refusal names the home folder as the user knows it.
  auto refused = check_fs_path(capability(), "/etc/passwd", root_ / "home-link");
  ASSERT_FALSE(refused);
  // The message uses the home folder as passed, not its resolved target.
  EXPECT_EQ(refused.error().message, forbidden("/etc/passwd", root_ / "home-link"));
}

TEST(Permissions, OpensOnlyWebMailAndPhoneLinks) {
  // The scheme match ignores case. "https:" without "//", an embedded newline and leading spaces
  // are all refused.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/help", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:support@example.com", true},
      {"tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"ftp://example.com/file", false},
      {"javascript:alert(1)", false},
      {"https:example.com", false},
      {"", false},
      {"https://example.com/\nfile:///x", false},
      {"  https://example.com", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(check_url(capability(), url).has_value(), allowed) << url;
}

}  // namespace
}  // namespace tavro
