/*
 * Exercises run_plain_service, which answers named services such as plugin:fs|write_file with an
 * Answer made of an ok flag and a text, against a real folder set as HOME. The PlainServices
 * fixture points HOME at a per-pid temporary folder in SetUp and restores it in TearDown; its call
 * helper parses the service name, offers an optional raw body through a ByteSource in pieces of at
 * most 1000 bytes, and returns the answer. The tests check that the file services act only inside
 * the home folder however a path is spelled, and that failures carry the path and the system's
 * reason. They also check that left-over temporary writes are swept selectively, and they cover
 * PNG writing and encoding, path joining, app facts and service-name parsing.
 */
#include "shell/services.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/base64.hpp"
#include "base/files.hpp"
#include "base/unique_fd.hpp"
#include "png_decode.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

class PlainServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid in the name keeps test processes running at the same time apart; anything left by an
    // earlier run with the same pid is removed first.
    home_ = fs::temp_directory_path() / ("tavro-services-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    const char* old = std::getenv("HOME");
    saved_home_ = old ? old : "";
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    fs::remove_all(home_);
  }
  // `payload`: a raw body, handed over in small pieces.
  Answer call(const std::string& name, const std::string& args,
              std::optional<std::string_view> payload = std::nullopt) {
    auto parsed = parse_service_name(name);
    EXPECT_TRUE(parsed) << name;
    std::string_view rest = payload.value_or("");
    // rest is captured by reference and consumed across calls, so a body over 1000 bytes arrives
    // over several reads, and each call returns 0 once rest is empty.
    const ByteSource body = [&rest](std::span<char> into) -> Result<std::size_t> {
      const std::size_t n = std::min({rest.size(), into.size(), std::size_t{1000}});
      std::copy_n(rest.data(), n, into.data());
      rest.remove_prefix(n);
      return n;
    };
    // No payload passes a null source, so the service sees no body at all; an empty payload
    // instead passes a source that returns 0 at once.
    auto answer = run_plain_service(context_, *parsed, args, payload ? &body : nullptr);
    EXPECT_TRUE(answer) << name;
    // A failed call still yields a not-ok Answer, so callers comparing text get a readable value.
    return answer.value_or(Answer{false, "not a plain service"});
  }
  std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }
  // The exact refusal text for a path outside home, naming the home folder.
  std::string forbidden(const fs::path& p) const {
    return "forbidden path: " + p.string() + " (Tavro reads and writes files only inside the home folder " +
           home_.string() + ")";
  }

  AppContext context_ = build_app_context(AssetTable{}, {}, false);
  fs::path home_;
  std::string saved_home_;
};

TEST_F(PlainServices, WritesAndReadsFilesInsideHome) {
  const fs::path dir = home_ / "export" / "A" / "en";
  EXPECT_TRUE(call("plugin:fs|mkdir", "{\"path\":" + quoted(dir) + ",\"options\":{\"recursive\":true}}").ok);
  EXPECT_TRUE(fs::is_directory(dir));

  const Answer text = call("plugin:fs|write_text_file", "{\"path\":" + quoted(dir / "a.json") + ",\"data\":\"{}\"}");
  EXPECT_TRUE(text.ok) << text.text;
  EXPECT_EQ(call("plugin:fs|read_text_file", "{\"path\":" + quoted(dir / "a.json") + "}").text, "\"{}\"");

  // The base64 text is written as raw bytes, and read_file answers the same base64 in JSON quotes.
  const Answer bytes = call("plugin:fs|write_file", "{\"path\":" + quoted(dir / "a.png") + ",\"data\":\"iVBORw==\"}");
  EXPECT_TRUE(bytes.ok) << bytes.text;
  EXPECT_EQ(*read_whole_file(dir / "a.png"), "\x89PNG");
  EXPECT_EQ(call("plugin:fs|read_file", "{\"path\":" + quoted(dir / "a.png") + "}").text, "\"iVBORw==\"");
}

// A project saved over the user's private file stays private; the text and
// the byte write go through the same replace.
TEST_F(PlainServices, SavingOverAFileKeepsItsMode) {
  for (const char* op : {"write_text_file", "write_file"}) {
    const fs::path file = home_ / (std::string(op) + ".json");
    ASSERT_TRUE(write_file_atomic(file, "old").has_value());
    // Mode 0600; the save replaces the file, yet its mode must come out unchanged for both
    // services.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const Answer saved = call(std::string("plugin:fs|") + op, "{\"path\":" + quoted(file) + ",\"data\":\"e30=\"}");
    EXPECT_TRUE(saved.ok) << saved.text;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << op;
  }
}

// A place the system refuses (here a "folder" that is a file, refused even to
// the superuser): the error names the path and the reason.
TEST_F(PlainServices, RefusedWriteNamesThePathAndTheReason) {
  const fs::path folder = home_ / "not-a-folder";
  // A regular file used as the parent folder makes the write fail with ENOTDIR, "Not a directory".
  ASSERT_TRUE(write_file_atomic(folder, "x").has_value());
  const Answer refused =
      call("plugin:fs|write_text_file", "{\"path\":" + quoted(folder / "p.json") + ",\"data\":\"{}\"}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "failed to write file at path: " + (folder / "p.json").string() + ": Not a directory");
}

TEST_F(PlainServices, RefusesBeforeTouchingAnythingOutsideHome) {
  // A sibling of home in the temp folder: the write must be refused with the forbidden text before
  // anything is created.
  const fs::path outside = home_.parent_path() / ("tavro-outside-" + std::to_string(::getpid()));
  const Answer write = call("plugin:fs|write_text_file", "{\"path\":" + quoted(outside) + ",\"data\":\"x\"}");
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(write.text, forbidden(outside));
  EXPECT_FALSE(fs::exists(outside));

  // A name of the test's own beside home: the temp folder may hold anything else.
  const std::string beside = "tavro-climb-" + std::to_string(::getpid());
  // home/../name lands beside home, so a literal ".." in the spelling must not let mkdir out.
  const Answer climb = call("plugin:fs|mkdir", "{\"path\":" + quoted(home_ / ".." / beside) + "}");
  EXPECT_FALSE(climb.ok);
  EXPECT_FALSE(fs::exists(home_.parent_path() / beside));

  // Padding at the seventh character is not a valid base64 length, so decoding fails and no file
  // is created.
  const Answer bad = call("plugin:fs|write_file", "{\"path\":" + quoted(home_ / "a.png") + ",\"data\":\"iVBORw=\"}");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.text.rfind("base64 decode: ", 0), 0u) << bad.text;
  EXPECT_FALSE(fs::exists(home_ / "a.png"));

  // An empty object has no path, so the read is refused.
  EXPECT_FALSE(call("plugin:fs|read_text_file", "{}").ok);
}

TEST_F(PlainServices, NamesTheArgumentThatIsNotText) {
  const std::string file = quoted(home_ / "project.tavro");
  const std::pair<std::string, std::string> cases[] = {
      {"{\"path\":" + file + ",\"data\":\"caption \\ud83d\"}",
       "invalid args: `data` is not valid text (a lone UTF-16 surrogate)"},
      {"{\"path\":\"/a\\udc00\",\"data\":\"x\"}", "invalid args: `path` is not valid text (a lone UTF-16 surrogate)"},
      {"{\"data\":\"\\ud800\"}", "invalid args: missing `path`"},
  };
  for (const auto& [args, error] : cases) EXPECT_EQ(call("plugin:fs|write_text_file", args).text, error) << args;
  EXPECT_FALSE(fs::exists(home_ / "project.tavro"));
  EXPECT_EQ(call("plugin:path|join", R"({"paths":["/a","\udfff"]})").text,
            "invalid args: `paths` is not valid text (a lone UTF-16 surrogate)");
}

TEST_F(PlainServices, WritesRawBytesAsTheyCameUnderTheSameRules) {
  // Every byte value, none of it base64 or text.
  std::string bytes;
  // 1024 bytes cycling through 0 to 255 four times, so every byte value appears, including NUL and
  // bytes that are not valid UTF-8.
  for (int i = 0; i < 256 * 4; ++i) bytes.push_back(static_cast<char>(i % 256));
  const fs::path file = home_ / "raw.png";
  const Answer written = call("plugin:fs|write_file", "{\"path\":" + quoted(file) + "}", bytes);
  EXPECT_TRUE(written.ok) << written.text;
  EXPECT_EQ(*read_whole_file(file), bytes);

  // The bytes win over a `data` text; an empty body writes an empty file.
  EXPECT_TRUE(call("plugin:fs|write_file", "{\"path\":" + quoted(file) + ",\"data\":\"iVBORw==\"}", "").ok);
  // The empty body was written even though data text was also given, so a present body is used
  // even when it is empty.
  EXPECT_EQ(*read_whole_file(file), "");

  const fs::path outside = home_.parent_path() / ("tavro-outside-raw-" + std::to_string(::getpid()));
  const Answer refused = call("plugin:fs|write_file", "{\"path\":" + quoted(outside) + "}", bytes);
  EXPECT_EQ(refused.text, forbidden(outside));
  EXPECT_FALSE(fs::exists(outside));
  // Even with a body given, an outside path gets the forbidden text and a missing path gets
  // invalid args.
  EXPECT_EQ(call("plugin:fs|write_file", "{}", bytes).text, "invalid args: missing `path`");
}

// Inside the home folder the system's own reason is the answer, for every
// operation; nothing is created on the way.
TEST_F(PlainServices, AnswersAPathInsideHomeWithTheSystemsReason) {
  // A link pointing at itself, so resolving it fails with ELOOP.
  fs::create_symlink(home_ / "loop", home_ / "loop");
  // 300 characters exceeds the common 255-byte limit on one name, giving ENAMETOOLONG.
  const fs::path long_name = home_ / std::string(300, 'n');
  // Appends 200-character components until the path passes 4900 bytes, beyond Linux's PATH_MAX of
  // 4096, while each component stays under the name limit.
  std::string long_path = home_.string();
  while (long_path.size() < 4900) long_path += "/" + std::string(200, 'd');
  const std::pair<std::string, std::string> paths[] = {
      {long_name.string(), "File name too long"},
      {long_path, "File name too long"},
      {(home_ / "loop").string(), "Too many levels of symbolic links"},
  };
  const std::pair<std::string, std::string> operations[] = {
      {"read_text_file", "failed to open file at path: "},
      {"read_file", "failed to open file at path: "},
      {"write_text_file", "failed to write file at path: "},
      {"write_file", "failed to write file at path: "},
      {"mkdir", "failed to create directory at path: "},
      {"remove_left_over_writes", "failed to read directory at path: "},
  };
  for (const auto& [path, why] : paths) {
    for (const auto& [operation, failed] : operations) {
      // One argument object carries the fields every operation reads, so the path is the only
      // thing wrong for each of them.
      const Answer answer =
          call("plugin:fs|" + operation,
               "{\"path\":" + quoted(path) + ",\"data\":\"AA==\",\"names\":[],\"options\":{\"recursive\":true}}");
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.text, failed + path + ": " + why) << operation;
    }
    const Answer raw = call("plugin:fs|write_file", "{\"path\":" + quoted(path) + "}", "bytes");
    EXPECT_EQ(raw.text, "failed to write file at path: " + path + ": " + why);
  }
  // Only the loop link is left: no operation created anything on the way to its error.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_), fs::directory_iterator()), 1);
}

// However a path is spelled, an operation walks no link out of the home
// folder: a ".." after a name that does not exist is not folded away so that
// the link behind it goes unlooked at, and a link whose target is missing
// does not create that target outside. A ".." that stays inside still works.
TEST_F(PlainServices, NoSpellingOfAPathReachesOutsideHome) {
  const fs::path outside = home_.parent_path() / ("tavro-spelling-outside-" + std::to_string(::getpid()));
  fs::remove_all(outside);
  fs::create_directories(outside);
  ASSERT_TRUE(write_file_atomic(outside / "secret.txt", "secret").has_value());
  // Named like a left-over temporary of a.png, so a sweep for a.png that reached outside would
  // delete it.
  ASSERT_TRUE(write_file_atomic(outside / ".a.png.0123456789abcdef.tmp", "partial").has_value());
  fs::create_directories(home_ / "Docs");
  // Three ways out: an absolute link, a relative link through "..", and a dangling link whose
  // missing target lies outside.
  fs::create_directory_symlink(outside, home_ / "link");
  fs::create_directory_symlink(fs::path("..") / outside.filename(), home_ / "relative-link");
  fs::create_symlink(outside / "made-through-dangling.txt", home_ / "dangling");
  const std::string h = home_.string();
  // Each spelling puts a missing name and ".." (or "//" and ".") before a link, so folding ".."
  // away by text alone would skip over the link.
  const std::string spellings[] = {
      h + "/link/x",
      h + "/missing/../link/x",
      h + "/missing/./../link/x",
      h + "//missing//..//link//x",
      h + "/./missing/../link/x",
      h + "/Docs/missing/../../link/x",
      h + "/missing/deeper/../../link/x",
      h + "/missing/../relative-link/x",
      h + "/link/../" + home_.filename().string() + "/missing/../link/x",
      h + "/dangling",
      h + "/missing/../dangling",
  };
  const std::string operations[] = {"write_text_file", "write_file", "mkdir", "read_text_file",
                                    "remove_left_over_writes"};
  const auto outside_now = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outside)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = outside_now();
  for (const auto& spelled : spellings) {
    for (const auto& operation : operations) {
      // Per spelling: the link itself, the secret file through it, and a nested path that a
      // recursive mkdir would create.
      for (const std::string leaf : {"", "/secret.txt", "/made/deeper"}) {
        const std::string path = spelled + leaf;
        const Answer answer = call(
            "plugin:fs|" + operation,
            "{\"path\":" + quoted(path) + ",\"data\":\"AA==\",\"names\":[\"a.png\"],\"options\":{\"recursive\":true}}");
        EXPECT_FALSE(answer.ok) << operation << " " << path;
        // The secret's content in JSON quotes would mean read_text_file read through the link.
        EXPECT_NE(answer.text, "\"secret\"") << operation << " " << path;
      }
    }
  }
  // The sorted listing catches any entry created or removed outside.
  EXPECT_EQ(outside_now(), before);
  EXPECT_EQ(read_whole_file(outside / "secret.txt").value_or(""), "secret");

  // A ".." that stays inside the home folder.
  const Answer fine =
      call("plugin:fs|write_text_file", "{\"path\":" + quoted(h + "/Docs/../fine.txt") + ",\"data\":\"ok\"}");
  EXPECT_TRUE(fine.ok) << fine.text;
  EXPECT_EQ(read_whole_file(home_ / "fine.txt").value_or(""), "ok");
  EXPECT_TRUE(
      call("plugin:fs|mkdir", "{\"path\":" + quoted(h + "/Docs/../made/inside") + ",\"options\":{\"recursive\":true}}")
          .ok);
  EXPECT_TRUE(fs::is_directory(home_ / "made" / "inside"));
  // One after a name that does not exist is answered as the system answers
  // it, wherever it would lead, and nothing is made on the way.
  const std::string climb = h + "/nope/../Docs/a.txt";
  // "nope" does not exist, so the system's own resolution fails with ENOENT; that is the answer,
  // rather than folding the ".." and writing Docs/a.txt.
  EXPECT_EQ(call("plugin:fs|write_text_file", "{\"path\":" + quoted(climb) + ",\"data\":\"x\"}").text,
            "failed to write file at path: " + climb + ": No such file or directory");
  EXPECT_FALSE(fs::exists(home_ / "nope"));
  EXPECT_FALSE(fs::exists(home_ / "Docs" / "a.txt"));
  fs::remove_all(outside);
}

// A refused raw write never reads its body, and a body that fails on the
// way leaves the file as it was.
TEST_F(PlainServices, ReadsARawBodyOnlyForAnAllowedWrite) {
  const fs::path file = home_ / "shot.png";
  ASSERT_TRUE(call("plugin:fs|write_text_file", "{\"path\":" + quoted(file) + ",\"data\":\"old\"}").ok);
  // Any read records a failure, so the refused and malformed requests below must be answered
  // without touching the body.
  const ByteSource never = [](std::span<char>) -> Result<std::size_t> {
    ADD_FAILURE() << "the body was read";
    return 0;
  };
  // The first read fails; the write must fail with this reason after the path.
  const ByteSource breaks = [](std::span<char>) -> Result<std::size_t> {
    return fail("cannot read the request body: gone");
  };
  const auto parsed = parse_service_name("plugin:fs|write_file");
  const fs::path outside = home_.parent_path() / "tavro-outside.png";
  EXPECT_EQ(run_plain_service(context_, *parsed, "{\"path\":" + quoted(outside) + "}", &never)->text,
            forbidden(outside));
  EXPECT_EQ(run_plain_service(context_, *parsed, "{}", &never)->text, "invalid args: missing `path`");
  EXPECT_EQ(run_plain_service(context_, *parsed, "{\"path\":" + quoted(file) + "}", &breaks)->text,
            "failed to write file at path: " + file.string() + ": cannot read the request body: gone");
  // The failed body left the earlier content in place.
  EXPECT_EQ(*read_whole_file(file), "old");
}

// Before an export writes into a folder: the temporary files that writes of
// the names it is about to write left there, and only those.
TEST_F(PlainServices, RemovesWhatKilledWritesOfTheGivenNamesLeft) {
  const fs::path folder = home_ / "export" / "A";
  fs::create_directories(folder);
  // 250 p's and ".png" make 254 characters, too long for a temporary name of dot, name, dot, 16
  // hex digits and ".tmp".
  const std::string long_name = std::string(250, 'p') + ".png";
  // Temporaries follow dot, target name, dot, 16 hex digits, ".tmp"; the long name's one keeps 233
  // p's so that 1 + 233 + 1 + 16 + 4 is 255 bytes.
  const std::vector<std::string> stale = {
      ".tavro-iphone-69-slide-1.png.0123456789abcdef.tmp",
      ".tavro-iphone-69-slide-1.png.00000000000000ff.tmp",
      // The temporary name of a name near the system's limit is cut short.
      "." + std::string(233, 'p') + ".fedcba9876543210.tmp",
  };
  const std::vector<std::string> kept = {
      ".tavro-iphone-69-slide-1.png.aaaaaaaaaaaaaaaa.tmp",  // a running write's
      ".tavro-iphone-67-slide-1.png.0123456789abcdef.tmp",  // another name's
      ".notes.txt.0123456789abcdef.tmp",
      "tavro-iphone-69-slide-1.png",
  };
  for (const auto& name : stale) ASSERT_TRUE(write_file_atomic(folder / name, "partial").has_value());
  for (const auto& name : kept) ASSERT_TRUE(write_file_atomic(folder / name, "keep").has_value());
  // A directory matching the pattern is kept; only files are swept.
  fs::create_directory(folder / ".tavro-iphone-69-slide-1.png.bbbbbbbbbbbbbbbb.tmp");
  // An exclusive flock marks this temporary as belonging to a write still running, and the sweep
  // must leave it.
  UniqueFd running(::open((folder / kept[0]).c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(running.get(), LOCK_EX), 0);

  // The iPad name has no temporaries in the folder, so it removes nothing.
  const std::string names = R"(["tavro-iphone-69-slide-1.png",")" + long_name + R"(","tavro-ipad-pro-13-slide-1.png"])";
  const Answer answer =
      call("plugin:fs|remove_left_over_writes", "{\"path\":" + quoted(folder) + ",\"names\":" + names + "}");
  ASSERT_TRUE(answer.ok) << answer.text;
  // The answer counts removals: the two stale ones for slide 1 and the shortened one for the long
  // name.
  EXPECT_EQ(answer.text, "3");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back(".tavro-iphone-69-slide-1.png.bbbbbbbbbbbbbbbb.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  const fs::path outside = home_.parent_path() / ("tavro-outside-sweep-" + std::to_string(::getpid()));
  // The home rule is checked before any listing.
  EXPECT_TRUE(call("plugin:fs|remove_left_over_writes", "{\"path\":" + quoted(outside) + ",\"names\":[]}")
                  .text.starts_with("forbidden path: " + outside.string()));
  // The names list is required, even when empty.
  EXPECT_EQ(call("plugin:fs|remove_left_over_writes", "{\"path\":" + quoted(folder) + "}").text,
            "invalid args: missing `names`");
  // A folder that does not exist gives the system's reason.
  EXPECT_EQ(call("plugin:fs|remove_left_over_writes", "{\"path\":" + quoted(folder / "B") + ",\"names\":[]}").text,
            "failed to read directory at path: " + (folder / "B").string() + ": No such file or directory");
}

// Root passes every permission check: a child that gives up the two
// capabilities doing it meets a folder's mode as any other user does.
bool drop_permission_override() {
  // Clears only the effective bits of the calling process; cap / 32 picks the 32-bit word and cap
  // % 32 the bit, e.g. CAP_DAC_READ_SEARCH is 2, word 0 bit 2.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Some file systems refuse a listing with EPERM rather than EACCES: this
// child's listings of folders (opens with O_DIRECTORY) are refused so.
bool refuse_listings_as_not_permitted() {
  // Loads the syscall number; for openat it loads the flags argument and returns EPERM if
  // O_DIRECTORY is set; every other case reaches ALLOW. The false offset 3 on the first jump skips
  // to the final ALLOW.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // PR_SET_NO_NEW_PRIVS must be set before a process without CAP_SYS_ADMIN may install a seccomp
  // filter.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A folder that can be written but not listed (a drop box, or a file system
// that does not let this user list it): nothing is swept there and the
// export's write into it still succeeds.
TEST_F(PlainServices, AFolderThatCannotBeListedIsNotSweptAndTakesTheWrite) {
  const fs::path folder = home_ / "drop-box";
  fs::create_directories(folder);
  ASSERT_TRUE(write_file_atomic(folder / ".tavro-iphone-69.png.0123456789abcdef.tmp", "partial").has_value());
  struct Refusal {
    const char* what;
    fs::perms mode;
    bool (*in_child)();
  };
  const Refusal refusals[] = {
      {"write-only folder", fs::perms::owner_write | fs::perms::owner_exec, drop_permission_override},
      {"listing not permitted", fs::perms::owner_all, refuse_listings_as_not_permitted},
  };
  for (const auto& refusal : refusals) {
    fs::remove(folder / "tavro-iphone-69.png");
    fs::permissions(folder, refusal.mode);
    // Each refusal runs in a forked child so the dropped capabilities or the filter end with it;
    // the child reports failures as exit-status bits the parent checks.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      if (!refusal.in_child()) status |= 1;
      if (DIR* listed = ::opendir(folder.c_str())) {
        ::closedir(listed);
        status |= 2;  // the folder can be listed after all: nothing is shown
      }
      const Answer sweep = call("plugin:fs|remove_left_over_writes",
                                "{\"path\":" + quoted(folder) + ",\"names\":[\"tavro-iphone-69.png\"]}");
      // The sweep must answer 0 removed rather than fail when the folder cannot be listed.
      if (!sweep.ok || sweep.text != "0") status |= 4;
      if (!call("plugin:fs|write_text_file",
                "{\"path\":" + quoted(folder / "tavro-iphone-69.png") + ",\"data\":\"png\"}")
               .ok) {
        status |= 8;
      }
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The mode is restored before the assertions, so an assertion that stops the test still leaves
    // TearDown able to remove the folder.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status)) << refusal.what;
    EXPECT_EQ(WEXITSTATUS(status), 0) << refusal.what << ": 1 refusal not set up, 2 listed, 4 sweep, 8 write";
    // Nothing could be swept, so the stale temporary survives.
    EXPECT_TRUE(fs::exists(folder / ".tavro-iphone-69.png.0123456789abcdef.tmp")) << refusal.what;
    EXPECT_EQ(read_whole_file(folder / "tavro-iphone-69.png").value_or(""), "png") << refusal.what;
  }
}

TEST_F(PlainServices, JoinsPathsAndAnswersTheVersion) {
  EXPECT_EQ(call("plugin:path|join", R"({"paths":["/home/u/out","spring-sale","pt-BR","01.png"]})").text,
            "\"/home/u/out/spring-sale/pt-BR/01.png\"");
  EXPECT_EQ(call("plugin:app|version", "{}").text, "\"0.1.3\"");
  EXPECT_EQ(call("plugin:app|name", "{}").text, "\"Tavro\"");
}

TEST(ServiceNames, ParseOnlyTheServiceForm) {
  EXPECT_TRUE(parse_service_name("plugin:fs|read_text_file"));
  // Only "plugin:", a non-empty plugin, "|" and a non-empty command parse; a bare name, a missing
  // separator, an empty side or another prefix is refused.
  for (const char* name : {"read_asset", "plugin:fs", "plugin:|x", "plugin:fs|", "plugins:fs|x"}) {
    EXPECT_FALSE(parse_service_name(name)) << name;
  }
}

// Drawn pixels in, a PNG file out, under the same rules as every file write.
TEST_F(PlainServices, PngWriteWritesTheFileWhole) {
  const fs::path file = home_ / "A" / "tavro-iphone-69.png";
  fs::create_directories(file.parent_path());
  // 3 × 2 pixels at 4 bytes each is 24 bytes of RGBA, sent as the raw body; the explicit length
  // keeps the NUL bytes.
  const std::string rgba("\xff\0\0\xff\0\xff\0\xff\0\0\xff\xff\1\2\3\xff\4\5\6\xff\7\x08\x09\xff", 24);
  const Answer answer = call("plugin:fs|write_png", "{\"path\":" + quoted(file) + ",\"width\":3,\"height\":2}", rgba);
  ASSERT_TRUE(answer.ok) << answer.text;
  // A successful PNG write answers JSON null.
  EXPECT_EQ(answer.text, "null");
  const auto back = testing::decode_png(*read_whole_file(file));
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.width, 3u);
  EXPECT_EQ(back.height, 2u);
  EXPECT_EQ(std::string(back.rgba.begin(), back.rgba.end()), rgba);
  // Nothing left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// The uploads' images: the same file as write_png writes, as base64 text.
TEST_F(PlainServices, PngEncodeAnswersTheFileAsBase64) {
  const std::string rgba("\xff\0\0\xff\0\xff\0\x80", 8);
  const Answer answer = call("plugin:image|encode_png", "{\"width\":2,\"height\":1}", rgba);
  ASSERT_TRUE(answer.ok) << answer.text;
  ASSERT_TRUE(answer.text.starts_with('"') && answer.text.ends_with('"')) << answer.text;
  const auto png = base64_decode_text(answer.text.substr(1, answer.text.size() - 2));
  ASSERT_TRUE(png) << answer.text;
  // Colour type 2 is PNG's truecolour with no alpha channel, so the decoded pixels are checked
  // against fixed expected values rather than the input.
  EXPECT_EQ(testing::png_colour_type(*png), 2);
  const auto back = testing::decode_png(*png);
  EXPECT_EQ(std::string(back.rgba.begin(), back.rgba.end()), std::string("\xff\0\0\xff\x7f\xff\x7f\xff", 8));
  // 8 bytes are two RGBA pixels, not the 3 × 1 × 4 = 12 bytes the size asks for.
  const std::pair<std::string, std::string> refused[] = {
      {"{\"width\":2}", "invalid args: missing `height`"},
      {"{\"width\":3,\"height\":1}", "PNG encoding failed: 8 bytes are not the pixels of 3 × 1"},
  };
  for (const auto& [args, message] : refused) EXPECT_EQ(call("plugin:image|encode_png", args, rgba).text, message);
  // No body at all, unlike an empty one, is answered as no pixels.
  EXPECT_EQ(call("plugin:image|encode_png", "{\"width\":2,\"height\":1}").text, "invalid args: no pixels");
  EXPECT_EQ(call("plugin:image|resize", "{}").text, "image.resize is not supported by this shell");
}

TEST_F(PlainServices, PngWriteRefusesWhatItCannotWrite) {
  const std::string pixel("\1\2\3\xff", 4);
  struct Case {
    std::string path;
    std::string size;
    std::optional<std::string_view> pixels;
    std::string message;
  };
  const std::string outside = "/tmp/tavro-png-outside.png";
  const std::string inside = (home_ / "a.png").string();
  const std::string missing_folder = (home_ / "no" / "a.png").string();
  // A negative width is answered like a missing one; for the missing folder only the prefix is
  // compared, as the system's reason follows it.
  const Case cases[] = {
      {outside, "\"width\":1,\"height\":1", pixel, forbidden(outside)},
      {inside, "\"width\":1", pixel, "invalid args: missing `height`"},
      {inside, "\"width\":-1,\"height\":1", pixel, "invalid args: missing `width`"},
      {inside, "\"width\":1,\"height\":1", std::nullopt, "invalid args: no pixels"},
      {inside, "\"width\":2,\"height\":1", pixel, "PNG encoding failed: 4 bytes are not the pixels of 2 × 1"},
      {missing_folder, "\"width\":1,\"height\":1", pixel, "failed to write file at path: " + missing_folder + ": "},
  };
  for (const auto& c : cases) {
    const Answer answer = call("plugin:fs|write_png", "{\"path\":\"" + c.path + "\"," + c.size + "}", c.pixels);
    EXPECT_FALSE(answer.ok) << c.path;
    EXPECT_TRUE(answer.text.starts_with(c.message)) << answer.text;
  }
  // No refused case created either target.
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(inside));
}

}  // namespace
}  // namespace tavro
