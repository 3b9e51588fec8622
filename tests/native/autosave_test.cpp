#include "storage/autosave.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "data_home.hpp"
#include "peak_memory.hpp"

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
  // The three set aside, the new save and the session's lock file.
  EXPECT_EQ(names_in(data()).size(), 5u);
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

// Each window's handle holds the session of its data folder; a second handle
// on the same folder stands for a second window.
Answer call_with(const AppHandle& app, std::string_view command, const Json& args = Json::object()) {
  return run_command(command, args.dump(), app);
}

TEST_F(Autosave, OnlyTheWindowThatHoldsTheSessionReadsWritesOrRemovesIt) {
  const AppHandle first;
  const AppHandle second;
  ASSERT_EQ(call_with(first, "claim_autosave").text, R"("own")");
  ASSERT_EQ(call_with(first, "write_autosave", {{"json", "first's work"}}).text, "null");
  EXPECT_EQ(call_with(second, "claim_autosave").text, R"("taken")");
  const std::string refusal = "another Tavro window on this data folder keeps its session there";
  for (const auto& [command, args] : std::vector<std::pair<const char*, Json>>{
           {"read_autosave", Json::object()},
           {"write_autosave", {{"json", "second's work"}}},
           {"clear_autosave", Json::object()},
           {"set_aside_autosave", Json::object()},
       }) {
    const Answer answer = call_with(second, command, args);
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.text, refusal) << command;
  }
  EXPECT_EQ(read(file()), "first's work");
  EXPECT_EQ(call_with(first, "claim_autosave").text, R"("own")");
  EXPECT_EQ(call_with(first, "read_autosave").text, R"("first's work")");

  // The first window gone, the second still writes nothing over what it left;
  // a window started after it has the session.
  first.session->release();
  EXPECT_EQ(call_with(second, "claim_autosave").text, R"("taken")");
  EXPECT_EQ(call_with(second, "write_autosave", {{"json", "second's work"}}).text, refusal);
  const AppHandle third;
  EXPECT_EQ(call_with(third, "claim_autosave").text, R"("own")");
  EXPECT_EQ(call_with(third, "read_autosave").text, R"("first's work")");
}

// A window that dies holds nothing: the system lets go of its lock. Nor does
// a program it starts keep the lock alive after it.
TEST_F(Autosave, AWindowEndedByACrashLeavesTheSessionFree) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const AppHandle window;
    const bool own = call_with(window, "claim_autosave").text == R"("own")";
    // A program it started, still running after it died.
    const pid_t started = ::fork();
    if (started == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(1);
    }
    // Once that program runs as itself.
    const std::string exe = "/proc/" + std::to_string(started) + "/exe";
    std::error_code no_link;
    while (std::filesystem::read_symlink(exe, no_link).filename() != "sleep") std::this_thread::yield();
    const pid_t said[2] = {own ? started : -started, 0};
    (void)!::write(ready[1], said, sizeof said[0]);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  pid_t started = 0;
  ASSERT_EQ(::read(ready[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
  ::close(ready[0]);
  EXPECT_EQ(call_with(AppHandle{}, "claim_autosave").text, R"("taken")");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(call_with(AppHandle{}, "claim_autosave").text, R"("own")");
  ::kill(started < 0 ? -started : started, SIGKILL);
  ASSERT_GT(started, 0) << "the window did not have the session";
}

TEST_F(Autosave, ADataFolderThatCannotBeMadeIsNamedWithTheReason) {
  // The data home is a file.
  std::filesystem::remove_all(root());
  write(root(), "not a folder");
  const Answer answer = call("claim_autosave");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, (root() / "com.dunmo.tavro").string() + ": Not a directory");
}

// A file larger than any session the program writes is not read: it fails
// at once, holding nothing, and is left for setting aside. The program
// writes no session past the same limit.
TEST_F(Autosave, ASessionPastTheLimitIsNeitherReadNorWritten) {
  std::filesystem::create_directories(data());
  {
    std::ofstream sparse(file(), std::ios::binary);
    sparse.seekp(static_cast<std::streamoff>(2) << 30);
    sparse.put('}');
  }
  testing::reset_peak_memory();
  const std::size_t before = testing::peak_memory_bytes();
  const Answer answer = call("read_autosave");
  EXPECT_LT(testing::peak_memory_bytes() - before, std::size_t{64} << 20);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "the file is larger than 268435456 bytes");
  EXPECT_TRUE(Json::parse(ok("set_aside_autosave")).is_string());

  const auto written = write_autosave(AppHandle{}, std::string(kMostSessionBytes + 1, ' '));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "the session is larger than 268435456 bytes");
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace tavro
