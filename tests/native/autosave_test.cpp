#include "storage/autosave.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "data_home.hpp"

namespace tavro {
namespace {

class Autosave : public testing::DataHome {
 protected:
  std::filesystem::path file() const { return data() / "tavro-autosave.json"; }

  std::vector<std::string> temp_files() const {
    std::vector<std::string> temps;
    for (const auto& name : names_in(data())) {
      if (name.ends_with(".tmp")) temps.push_back(name);
    }
    return temps;
  }
};

TEST_F(Autosave, NoFileReadsAsNullAndClearsQuietly) {
  EXPECT_EQ(ok("read_autosave"), "null");
  EXPECT_EQ(ok("clear_autosave"), "null");
  EXPECT_EQ(ok("read_autosave"), "null");
}

TEST_F(Autosave, WriteReadReplaceClear) {
  const std::string first = R"({"version":6,"slides":[{"label":"Écran 1 😀"}]})";
  EXPECT_EQ(ok("write_autosave", {{"json", first}}), "null");
  EXPECT_EQ(ok("read_autosave"), Json(first).dump());
  EXPECT_EQ(read(file()), first);

  EXPECT_EQ(ok("write_autosave", {{"json", "{}"}}), "null");
  EXPECT_EQ(ok("read_autosave"), "\"{}\"");
  EXPECT_EQ(ok("write_autosave", {{"json", ""}}), "null");
  EXPECT_EQ(ok("read_autosave"), "\"\"");
  EXPECT_TRUE(temp_files().empty());

  EXPECT_EQ(ok("clear_autosave"), "null");
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(ok("read_autosave"), "null");
}

// A session the interface cannot read moves beside the save under a new name
// each time, never over an earlier one, and the next save starts a new file.
TEST_F(Autosave, SetAsideKeepsEveryUnreadableSession) {
  EXPECT_EQ(ok("set_aside_autosave"), "null");
  std::vector<std::string> names;
  for (const char* text : {"{not json", "{\"slides\":[null]}", "\xff"}) {
    write(file(), text);
    const Json name = Json::parse(ok("set_aside_autosave"));
    ASSERT_TRUE(name.is_string());
    names.push_back(name.get<std::string>());
    EXPECT_TRUE(names.back().starts_with("tavro-autosave-unreadable-")) << names.back();
    EXPECT_EQ(read(data() / names.back()), text);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(ok("read_autosave"), "null");
  }
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
  EXPECT_EQ(ok("write_autosave", {{"json", "next"}}), "null");
  EXPECT_EQ(names_in(data()).size(), 4u);
}

// Only "no such file" is no save: one that cannot be looked at is an error
// and is never written over as if it were not there; setting it aside moves
// the link itself.
TEST_F(Autosave, ASaveThatCannotBeLookedAtFailsTheReadAndIsSetAsideAsItStands) {
  std::filesystem::create_directories(data());
  std::filesystem::create_symlink("nowhere.json", file());
  EXPECT_EQ(ok("read_autosave"), "null");
  std::filesystem::remove(file());

  std::filesystem::create_symlink("tavro-autosave.json", file());
  const Answer answer = call("read_autosave");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "Too many levels of symbolic links");
  const Json name = Json::parse(ok("set_aside_autosave"));
  ASSERT_TRUE(name.is_string());
  EXPECT_EQ(std::filesystem::read_symlink(data() / name.get<std::string>()), "tavro-autosave.json");
  EXPECT_FALSE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(ok("read_autosave"), "null");
}

TEST_F(Autosave, TextThatIsNotUtf8FailsTheRead) {
  write(file(), "{\"label\":\"\xff\"}");
  const Answer answer = call("read_autosave");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "file is not valid UTF-8 text");
}

// A disk that fills up in the middle of the write: the file-size limit makes
// the system refuse the rest of the temporary file.
TEST_F(Autosave, FullDiskMidWriteKeepsTheLastSave) {
  ASSERT_EQ(ok("write_autosave", {{"json", "last good save"}}), "null");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Answer answer = call("write_autosave", {{"json", std::string(1 << 20, 'x')}});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "File too large");
  EXPECT_EQ(ok("read_autosave"), "\"last good save\"");
  EXPECT_TRUE(temp_files().empty());
}

// The program dies after the temporary file exists and before the rename:
// the old text stays whole, and the next write still works.
TEST_F(Autosave, CrashBetweenTempFileAndRenameKeepsTheLastSave) {
  ASSERT_EQ(ok("write_autosave", {{"json", "last good save"}}), "null");
  bool interrupted = false;
  for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)write_autosave(AppHandle{}, std::string(128 << 20, 'n'));
      ::_exit(0);
    }
    // Kill the writer as soon as its temporary file shows up.
    while (temp_files().empty()) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The temporary file is still there only when the rename never happened.
    interrupted = !temp_files().empty();
    if (!interrupted) {
      ASSERT_EQ(ok("write_autosave", {{"json", "last good save"}}), "null");
    }
  }
  ASSERT_TRUE(interrupted) << "the writer was never caught between its write and its rename";
  EXPECT_EQ(ok("read_autosave"), "\"last good save\"");
  EXPECT_EQ(ok("write_autosave", {{"json", "next save"}}), "null");
  EXPECT_EQ(ok("read_autosave"), "\"next save\"");
}

}  // namespace
}  // namespace tavro
