#include "base/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/content_id.hpp"
#include "base/unique_fd.hpp"
#include "base/utf8.hpp"
#include "data_home.hpp"
#include "storage/assets.hpp"
#include "storage/autosave.hpp"
#include "storage/left_over_writes.hpp"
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

// A content name taken by something that is not a regular file is an error,
// never taken for the stored file: its reference could not be read. A link
// to a regular file reads like one, so it counts as one.
TEST_F(Files, ContentStoresRefuseANameTakenByAnythingButARegularFile) {
  const std::string asset = "4aa3e4b34416e6c9.png";  // the content id of "abc"
  const std::string template_json = R"({"schema":1})";
  const std::string template_name = content_id(template_json) + ".tavrotemplate";
  const auto save_asset_abc = [] { return call("save_asset", {{"data", "YWJj"}, {"ext", "png"}}); };
  const auto save_template = [&] { return call("save_user_template", {{"json", template_json}}); };
  write(root() / "elsewhere.png", "abc");
  fs::create_directories(root() / "a folder");
  struct Entry {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::optional<std::string> refusal;  // none: taken as the stored file
  };
  const Entry entries[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"a link to a folder", [&](const fs::path& p) { fs::create_symlink(root() / "a folder", p); }, "Is a directory"},
      {"a link that leads nowhere", [&](const fs::path& p) { fs::create_symlink(root() / "missing", p); },
       "not a regular file"},
      {"a link to a regular file", [&](const fs::path& p) { fs::create_symlink(root() / "elsewhere.png", p); },
       std::nullopt},
  };
  struct Store {
    fs::path file;
    std::function<Answer()> save;
    std::string answer;
  };
  const Store stores[] = {
      {data() / "assets" / asset, save_asset_abc, "\"asset://" + asset + "\""},
      {data() / "templates" / template_name, save_template, "\"" + content_id(template_json) + "\""},
  };
  for (const auto& store : stores) {
    for (const auto& entry : entries) {
      fs::remove_all(store.file.parent_path());
      fs::create_directories(store.file.parent_path());
      entry.make(store.file);
      const Answer answer = store.save();
      EXPECT_EQ(answer.ok, !entry.refusal) << store.file << ": " << entry.what;
      EXPECT_EQ(answer.text, entry.refusal.value_or(store.answer)) << store.file << ": " << entry.what;
      EXPECT_TRUE(fs::is_symlink(store.file) || !fs::is_regular_file(store.file)) << entry.what << " was replaced";
      EXPECT_EQ(names_in(store.file.parent_path()), std::vector<std::string>{store.file.filename().string()})
          << entry.what;
    }
  }
}

// Only a regular file is read; anything else is refused at once, before a
// byte is read: a pipe nobody writes to, a device without end, a socket.
TEST_F(Files, ReadsOnlyRegularFilesAndNeverWaits) {
  const fs::path fifo = root() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socket_path = root() / "socket";
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(root() / "folder");
  write(root() / "plain.json", "{}");
  fs::create_symlink(fifo, root() / "link-to-pipe");

  const std::pair<fs::path, std::string> cases[] = {
      {fifo, "not a regular file"},
      {root() / "link-to-pipe", "not a regular file"},
      {socket_path, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {root() / "folder", "Is a directory"},
      {root() / "missing", "No such file or directory"},
  };
  for (const auto& [path, why] : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto read = read_whole_file(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
    ASSERT_FALSE(read.has_value()) << path;
    EXPECT_EQ(read.error().message, why) << path;
  }
  EXPECT_EQ(read_whole_file(root() / "plain.json").value_or("?"), "{}");
  ::close(listening);
}

// A content that arrives in pieces is written whole; one that fails on the
// way leaves the file as it was and no temporary file behind.
TEST_F(Files, WritesAContentThatArrivesInPieces) {
  std::string content;
  for (int i = 0; i < 300'000; ++i) content.push_back(static_cast<char>(i * 7));
  const auto source_of = [](std::string_view bytes, std::size_t fail_after) {
    return [bytes, fail_after, given = std::size_t{0}](std::span<char> into) mutable -> Result<std::size_t> {
      if (given >= fail_after) return fail("the page went away");
      const std::size_t n = std::min({bytes.size() - given, into.size(), std::size_t{4096}});
      std::copy_n(bytes.data() + given, n, into.data());
      given += n;
      return n;
    };
  };
  const fs::path file = root() / "big.bin";
  ASSERT_TRUE(write_file_atomic(file, ByteSource(source_of(content, content.size() + 1))).has_value());
  EXPECT_EQ(read(file), content);

  const auto failed = write_file_atomic(file, ByteSource(source_of(std::string(100'000, 'x'), 50'000)));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "the page went away");
  EXPECT_EQ(read(file), content);
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1);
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

// What a killed write leaves: its temporary file, named as the writes name them.
const std::string kLeftOverSave = ".tavro-autosave.json.0123456789abcdef.tmp";

TEST_F(Files, StartUpRemovesWhatKilledWritesLeftAndNothingElse) {
  const std::string megabyte(1 << 20, 'x');
  const std::vector<fs::path> left_over = {
      data() / kLeftOverSave,
      data() / "assets/.00000000000000ff.png.fedcba9876543210.tmp",
      data() / "templates/.0011223344556677.tavrotemplate.a1b2c3d4e5f60708.tmp",
  };
  for (const auto& path : left_over) write(path, megabyte);

  // What stays: a running write's file, the save itself, names outside the
  // pattern, what is not a plain file, and what lies deeper.
  write(data() / "tavro-autosave.json", "{}");
  write(data() / ".tavro-autosave.json.aaaaaaaaaaaaaaaa.tmp", "being written");
  for (const char* name : {".tavro-autosave.json.tmp", ".x.0123456789ABCDEF.tmp", "x.0123456789abcdef.tmp",
                           "..0123456789abcdef.tmp", ".x.0123456789abcde.tmp", ".x.0123456789abcdef.tmp.bak"}) {
    write(data() / name, "not ours");
  }
  write(root() / "outside.json", "the user's");
  fs::create_symlink(root() / "outside.json", data() / ".link.0123456789abcdef.tmp");
  fs::create_directories(data() / ".folder.0123456789abcdef.tmp");
  ASSERT_EQ(::mkfifo((data() / ".pipe.0123456789abcdef.tmp").c_str(), 0600), 0);
  write(data() / "assets/deeper/.x.0123456789abcdef.tmp", "not swept");

  UniqueFd running(::open((data() / ".tavro-autosave.json.aaaaaaaaaaaaaaaa.tmp").c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(running.get(), LOCK_EX), 0);

  EXPECT_EQ(remove_left_over_writes(AppHandle{}), left_over.size());
  for (const auto& path : left_over) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  EXPECT_EQ(names_in(data()),
            (std::vector<std::string>{
                "..0123456789abcdef.tmp", ".folder.0123456789abcdef.tmp", ".link.0123456789abcdef.tmp",
                ".pipe.0123456789abcdef.tmp", ".tavro-autosave.json.aaaaaaaaaaaaaaaa.tmp", ".tavro-autosave.json.tmp",
                ".x.0123456789ABCDEF.tmp", ".x.0123456789abcde.tmp", ".x.0123456789abcdef.tmp.bak", "assets",
                "tavro-autosave.json", "templates", "x.0123456789abcdef.tmp"}));
  EXPECT_EQ(read(root() / "outside.json"), "the user's");
  EXPECT_EQ(names_in(data() / "assets/deeper"), std::vector<std::string>{".x.0123456789abcdef.tmp"});

  // Once its write has ended (here: its process was killed), the next start takes it.
  ::close(running.release());
  EXPECT_EQ(remove_left_over_writes(AppHandle{}), 1u);
}

TEST_F(Files, TheStartUpSweepMakesNoFolder) {
  EXPECT_EQ(remove_left_over_writes(AppHandle{}), 0u);
  EXPECT_FALSE(fs::exists(data()));
}

// Sweeps while saves run, as a second instance starting would: every save
// keeps its temporary file until its rename, and nothing is left after.
TEST_F(Files, ASweepNeverTakesTheFileOfARunningWrite) {
  const std::string content(1 << 20, 's');
  ASSERT_TRUE(ok("write_autosave", {{"json", "{}"}}).size());
  std::atomic<bool> writing = true;
  std::atomic<int> failures = 0;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      if (!write_file_atomic(data() / "tavro-autosave.json", content)) ++failures;
    }
    writing = false;
  });
  // A file the sweep takes in the instant between its creation and its
  // lock costs its write only another name.
  while (writing) remove_left_over_writes(AppHandle{});
  writer.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(read(data() / "tavro-autosave.json"), content);
  EXPECT_EQ(names_in(data()), (std::vector<std::string>{"tavro-autosave.json", "tavro-autosave.lock"}));
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Every name the system takes can be written: the temporary name is cut to
// fit where the name itself leaves no room, and the sweeps still know it.
TEST_F(Files, WritesEveryNameTheSystemTakes) {
  const std::string han = "\xe5\x90\x8d";  // three bytes
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"a project name of 78 CJK characters", repeated(han, 78) + ".json"},
      {"250 bytes, cut inside a character", "a" + repeated(han, 83)},
      {"the most the system takes", std::string(255, 'n')},
      {"room enough as it is", std::string(233, 'r')},
  };
  const std::string content(200'000, 'c');
  for (const auto& c : cases) {
    fs::remove_all(data());
    fs::create_directories(data());
    const fs::path file = data() / c.name;
    // Looked at in the middle of the write: the temporary file's name, and
    // that neither sweep takes it while the write holds it.
    std::string temp;
    std::size_t given = 0;
    const ByteSource source = [&](std::span<char> into) -> Result<std::size_t> {
      if (given == 0) {
        const auto names = names_in(data());
        if (names.size() == 1) temp = names.front();
        EXPECT_EQ(remove_left_over_writes(AppHandle{}), 0u) << c.what;
        EXPECT_EQ(remove_left_over_temp_files(data(), std::vector{c.name}).value_or(9), 0u) << c.what;
      }
      const std::size_t n = std::min(into.size(), content.size() - given);
      std::copy_n(content.data() + given, n, into.data());
      given += n;
      return n;
    };
    const auto written = write_file_atomic(file, source);
    ASSERT_TRUE(written.has_value()) << c.what << ": " << written.error().message;
    EXPECT_EQ(read(file), content) << c.what;
    EXPECT_EQ(names_in(data()), std::vector<std::string>{c.name}) << c.what;
    EXPECT_LE(temp.size(), 255u) << c.what;
    EXPECT_TRUE(is_temp_file_name(temp)) << c.what << ": " << temp;
    EXPECT_TRUE(is_valid_utf8(temp)) << c.what << ": " << temp;

    // What the write leaves when it is killed: the next start takes it, and
    // so does a sweep for its name, never one for another name.
    write(data() / temp, "partial");
    EXPECT_EQ(remove_left_over_temp_files(data(), std::vector<std::string>{"other.json"}).value_or(9), 0u) << c.what;
    EXPECT_EQ(remove_left_over_temp_files(data(), std::vector{c.name}).value_or(9), 1u) << c.what;
    write(data() / temp, "partial");
    EXPECT_EQ(remove_left_over_writes(AppHandle{}), 1u) << c.what;
    EXPECT_EQ(names_in(data()), std::vector<std::string>{c.name}) << c.what;
  }
  // Past the system's limit it is the system that refuses.
  const auto refused = write_file_atomic(data() / std::string(256, 'n'), "x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "File name too long");
}

TEST(TempFileNames, AreTheWritesOwnPattern) {
  for (const char* name : {".a.0123456789abcdef.tmp", ".tavro-autosave.json.ffffffffffffffff.tmp"}) {
    EXPECT_TRUE(is_temp_file_name(name)) << name;
  }
  for (const char* name : {"", ".tmp", "..0123456789abcdef.tmp", ".a.0123456789abcdeg.tmp", ".a0123456789abcdef.tmp",
                           "a.0123456789abcdef.tmp", ".a.0123456789abcdef.TMP"}) {
    EXPECT_FALSE(is_temp_file_name(name)) << name;
  }
}

}  // namespace
}  // namespace tavro
