/*
 * Exercises adb discovery, device listing, screen capture and diagnostics against FakeAdb programs
 * placed on a private PATH or in an SDK folder. Each fake is scripted per step with answers such
 * as out, err, status, sleep, vanish, flood, file and linger. A fake records the steps and
 * argument lists it was run with, so tests check both the result and the exact sequence of adb
 * calls. AdbTest isolates PATH, HOME, TMPDIR and the SDK variables, and temp_leftovers confirms
 * that a capture leaves nothing in the temporary folder. Case tables give each case its own
 * TempDir under root() and its own EnvOverride.
 */
#include "emulator/emulator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/base64.hpp"
#include "emulator/adb.hpp"
#include "fake_adb.hpp"
#include "peak_memory.hpp"

namespace tavro {
namespace {

using testing::EnvOverride;
using testing::FakeAdb;
using testing::peak_memory_bytes;
using testing::reset_peak_memory;
using testing::TempDir;
namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

// Read once during static initialization; tests append bytes to it to get distinct PNG answers
// that still begin with a real picture.
const std::string kPng = testing::read_file(fs::path(TAVRO_FIXTURES) / "screen.png");
// The signature alone: output that is only these bytes is not accepted as a picture, as the
// bare-signature cases show.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// Successful captures return this form, so comparing against it checks both the bytes and the
// base64 framing.
std::string data_url(const std::string& bytes) { return "data:image/png;base64," + base64_encode(bytes); }

// Every test gets its own search path, home, data folder and temporary
// folder, and no SDK variables, so nothing of this machine's adb is found.
class AdbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // bin starts empty, so PATH finds nothing until a test installs a fake there.
    for (const char* folder : {"bin", "home", "tmp"}) fs::create_directories(root() / folder);
    env_.set("PATH", (root() / "bin").string());
    env_.set("HOME", (root() / "home").string());
    env_.set("TMPDIR", (root() / "tmp").string());
    // Any of these left set could lead find_adb or standard_adb_paths to this machine's own SDK.
    for (const char* name : {"XDG_DATA_HOME", "ANDROID_HOME", "ANDROID_SDK_ROOT", "ANDROID_SDK"}) env_.unset(name);
  }

  const fs::path& root() const { return dir_.path(); }
  FakeAdb& on_path() { return install(root() / "bin"); }
  // Fakes are held through unique_ptr so references already handed out stay valid when the vector
  // grows.
  FakeAdb& install(const fs::path& folder) {
    fakes_.emplace_back(std::make_unique<FakeAdb>(folder));
    return *fakes_.back();
  }
  std::vector<std::string> temp_leftovers() const {
    std::vector<std::string> names;
    // Recursive, so both a leftover folder and a file inside it are listed; an empty result means
    // the capture removed everything it made.
    for (const auto& entry : fs::recursive_directory_iterator(root() / "tmp")) {
      names.push_back(entry.path().lexically_relative(root() / "tmp").string());
    }
    return names;
  }

  TempDir dir_;
  EnvOverride env_;
  std::vector<std::unique_ptr<FakeAdb>> fakes_;
};

// --- the device table --------------------------------------------------------

TEST(ParseAdbDevices, KeepsReadyDevicesInLineOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> serials;
  };
  // The cases trace the parse: the first line counts as the heading and is skipped whatever it
  // says, lines starting with "*" are server notices, and a device is kept only when its second
  // field is exactly "device". Fields split on any white space, Unicode spaces included, and CRLF
  // endings and a missing final newline are tolerated.
  const Case cases[] = {
      {"empty", "", {}},
      {"heading only", "List of devices attached\n\n", {}},
      {"ready devices",
       "List of devices attached\nemulator-5554\tdevice\nR58M123\tdevice\n",
       {"emulator-5554", "R58M123"}},
      {"other states left out", "List\nA\tunauthorized\nB\toffline\nC\tdevice\nD\tno permissions\n", {"C"}},
      {"server notices",
       "* daemon not running; starting now at tcp:5037\n* daemon started successfully\nList\nE\tdevice\n",
       {"E"}},
      {"notice after heading", "List of devices attached\n* notice\tdevice\nE\tdevice\n", {"E"}},
      {"serial alone", "List\nlonely\nF\tdevice\n", {"F"}},
      {"extra fields", "List\nG device usb:1-1 product:sdk model:Pixel_7 transport_id:1\n", {"G"}},
      {"CRLF line ends", "List of devices attached\r\nH\tdevice\r\nI\tdevice\r\n\r\n", {"H", "I"}},
      {"no final line feed", "List\nJ\tdevice", {"J"}},
      {"state is case-sensitive", "List\nK\tDevice\nL\tdevices\n", {}},
      {"heading skipped whatever it says", "M\tdevice\nN\tdevice\n", {"N"}},
      {"blanks around the line", "List\n   O \t device   \n", {"O"}},
      {"unicode white space",
       "List\nP\xC2\xA0"
       "device\xE3\x80\x80\n",
       {"P"}},
  };
  // The case name is attached to each failure so a broken row can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(parse_adb_devices(c.text), c.serials) << c.name;
}

// --- locating adb ------------------------------------------------------------

TEST_F(AdbTest, FindsAdbThroughSearchPathThenSdkVariablesThenStandardPlaces) {
  struct Case {
    const char* name;
    std::vector<std::string> installed;                     // folders below root holding an adb
    std::vector<std::pair<std::string, std::string>> vars;  // value is below root unless empty
    std::optional<std::string> expected;                    // "adb" or a path below root
  };
  // Search order traced by the cases: PATH first, then platform-tools/adb under ANDROID_HOME,
  // ANDROID_SDK_ROOT and ANDROID_SDK in that order, then the Android Studio place under HOME, then
  // the data-folder place.
  const Case cases[] = {
      {"nothing anywhere", {}, {{"ANDROID_HOME", "nowhere"}}, std::nullopt},
      {"search path wins", {"bin", "a/platform-tools"}, {{"ANDROID_HOME", "a"}}, "adb"},
      {"first variable with adb",
       {"b/platform-tools"},
       {{"ANDROID_HOME", "a"}, {"ANDROID_SDK_ROOT", "b"}},
       "b/platform-tools/adb"},
      {"home before sdk root",
       {"a/platform-tools", "b/platform-tools"},
       {{"ANDROID_HOME", "a"}, {"ANDROID_SDK_ROOT", "b"}},
       "a/platform-tools/adb"},
      {"third variable", {"c/platform-tools"}, {{"ANDROID_SDK", "c"}}, "c/platform-tools/adb"},
      {"android studio place", {"home/Android/Sdk/platform-tools"}, {}, "home/Android/Sdk/platform-tools/adb"},
      {"data folder place",
       {"home/.local/share/Android/sdk/platform-tools"},
       {},
       "home/.local/share/Android/sdk/platform-tools/adb"},
      {"variables before standard places",
       {"home/Android/Sdk/platform-tools", "c/platform-tools"},
       {{"ANDROID_SDK", "c"}},
       "c/platform-tools/adb"},
  };
  for (const auto& c : cases) {
    // A fresh root for each case, so a fake installed by one case cannot be found by the next.
    TempDir case_root(root());
    EnvOverride env;
    env.set("PATH", (case_root.path() / "bin").string());
    env.set("HOME", (case_root.path() / "home").string());
    for (const auto& folder : c.installed) FakeAdb{case_root.path() / folder};
    for (const auto& [name, value] : c.vars) env.set(name, (case_root.path() / value).string());
    const auto found = find_adb();
    // The outer result fails only when the search itself fails; the inner optional is empty when
    // nothing was found, which is what the first case expects.
    ASSERT_TRUE(found) << c.name;
    ASSERT_EQ(found->has_value(), c.expected.has_value()) << c.name;
    if (!*found) continue;
    // "adb" means it was found by name on the search path, so the location is the bare name and
    // not a full path.
    const std::string expected = *c.expected == "adb" ? "adb" : (case_root.path() / *c.expected).string();
    EXPECT_EQ((*found)->location, expected) << c.name;
  }
}

TEST_F(AdbTest, AdbOnSearchPathThatFailsItsVersionIsPassedOver) {
  // A version step exiting with status 1 disqualifies the PATH adb, so the search moves on to
  // ANDROID_HOME.
  on_path().answer("version", "status", "1");
  FakeAdb& sdk = install(root() / "sdk/platform-tools");
  env_.set("ANDROID_HOME", (root() / "sdk").string());
  const auto found = find_adb();
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->location, sdk.program().string());
}

TEST_F(AdbTest, SdkCandidateCountsWhenAnythingExistsThere) {
  // An SDK candidate only has to exist: a file of plain text is chosen, whereas the PATH adb in
  // the case before had to answer its version.
  testing::write_file(root() / "sdk/platform-tools/adb", "not a program");
  env_.set("ANDROID_HOME", (root() / "sdk").string());
  const auto found = find_adb();
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->location, (root() / "sdk/platform-tools/adb").string());
}

TEST_F(AdbTest, StandardPlacesFollowHomeAndDataFolder) {
  struct Case {
    std::optional<std::string> home, data;
    std::string first, second;
  };
  // XDG_DATA_HOME counts only when it is absolute; a relative value falls back to
  // HOME/.local/share. With no HOME at all, both paths come out relative.
  const Case cases[] = {
      {"/h", std::nullopt, "/h/Android/Sdk/platform-tools/adb", "/h/.local/share/Android/sdk/platform-tools/adb"},
      {"/h", "/d", "/h/Android/Sdk/platform-tools/adb", "/d/Android/sdk/platform-tools/adb"},
      {"/h", "relative", "/h/Android/Sdk/platform-tools/adb", "/h/.local/share/Android/sdk/platform-tools/adb"},
      {std::nullopt, std::nullopt, "Android/Sdk/platform-tools/adb", ".local/share/Android/sdk/platform-tools/adb"},
  };
  for (const auto& c : cases) {
    EnvOverride env;
    // The conditional is used for its side effect: either branch sets or clears the variable for
    // this case only.
    c.home ? env.set("HOME", *c.home) : env.unset("HOME");
    c.data ? env.set("XDG_DATA_HOME", *c.data) : env.unset("XDG_DATA_HOME");
    const auto paths = standard_adb_paths();
    EXPECT_EQ(paths[0].string(), c.first);
    EXPECT_EQ(paths[1].string(), c.second);
  }
}

// --- listing -------------------------------------------------------------------

TEST_F(AdbTest, ListWithoutAdbIsEmpty) {
  // With no adb anywhere, the listing succeeds with an empty list instead of failing.
  auto devices = list_emulators();
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->empty());
}

TEST_F(AdbTest, DevicesAreNamedFromTheirModel) {
  struct Case {
    const char* serial;
    std::optional<std::string> model;  // getprop's output; none: it prints nothing
    const char* name;
    const char* status = "0";
  };
  // Naming traced: the model is trimmed of blanks and CR/LF and gets " (Emulator)" only when the
  // serial starts with lowercase "emulator-", otherwise " (Android)". An empty or blank model
  // leaves the bare serial, invalid UTF-8 becomes U+FFFD, and a failing getprop status keeps the
  // model it printed.
  const Case cases[] = {
      {"emulator-5554", "sdk_gphone64_x86_64\n", "sdk_gphone64_x86_64 (Emulator)"},
      {"emulator5556", "Pixel 7\r\n", "Pixel 7 (Android)"},
      {"R58M1234ABC", "  SM-G991B \n", "SM-G991B (Android)"},
      {"Emulator-5558", "Pixel 8", "Pixel 8 (Android)"},
      {"emulator-5560", std::nullopt, "emulator-5560"},
      {"192.168.1.5:5555", " \r\n", "192.168.1.5:5555"},
      {"badbytes", "Caf\xE9\n", "Caf\xEF\xBF\xBD (Android)"},
      {"failing", "Pixel 6\n", "Pixel 6 (Android)", "1"},
  };
  FakeAdb& adb = on_path();
  std::string table = "List of devices attached\n";
  for (const auto& c : cases) {
    table += std::string(c.serial) + "\tdevice\n";
    // No model means the fake prints nothing for getprop, which is different from printing blanks.
    if (c.model) adb.answer(std::string("getprop.") + c.serial, "out", *c.model);
    adb.answer(std::string("getprop.") + c.serial, "status", c.status);
  }
  // Model lookups are answered per device through step names of the form getprop.<serial>.
  adb.answer("devices", "out", table);

  auto devices = list_emulators();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), std::size(cases));
  for (std::size_t i = 0; i < devices->size(); ++i) {
    EXPECT_EQ((*devices)[i].id, cases[i].serial);
    EXPECT_EQ((*devices)[i].name, cases[i].name);
    EXPECT_EQ((*devices)[i].platform, "android");
  }
  Json json = *devices;
  // The key order id, name, platform is checked through the first element's dumped text.
  const std::string first = R"j({"id":"emulator-5554","name":"sdk_gphone64_x86_64 (Emulator)","platform":"android"})j";
  EXPECT_EQ(json[0].dump(), first);
}

TEST_F(AdbTest, DeviceOrderHoldsHoweverLongEachLookupTakes) {
  FakeAdb& adb = on_path();
  adb.answer("devices", "out", "List of devices attached\r\nslow\tdevice\r\nmiddle\tdevice\r\nquick\tdevice\r\n");
  // The first device's lookup is the slowest, so names gathered in the order lookups finish would
  // come out reversed; the listing must keep the table's order.
  const std::pair<const char*, const char*> delays[] = {{"slow", "0.6"}, {"middle", "0.3"}, {"quick", "0"}};
  for (const auto& [serial, delay] : delays) {
    adb.answer(std::string("getprop.") + serial, "sleep", delay);
    adb.answer(std::string("getprop.") + serial, "out", std::string("M-") + serial);
  }
  auto devices = list_emulators();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 3u);
  EXPECT_EQ((*devices)[0].name, "M-slow (Android)");
  EXPECT_EQ((*devices)[1].name, "M-middle (Android)");
  EXPECT_EQ((*devices)[2].name, "M-quick (Android)");

  auto steps = adb.steps();
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0], "version");
  EXPECT_EQ(steps[1], "devices");
  // Only version and devices have a fixed place; the getprop steps are sorted before comparing
  // because their recording order is not fixed.
  std::sort(steps.begin() + 2, steps.end());
  EXPECT_EQ(Steps(steps.begin() + 2, steps.end()), (Steps{"getprop middle", "getprop quick", "getprop slow"}));
}

// adb starting its server, or a wrapper script, leaves a helper that holds
// the output open after adb has answered and exited.
TEST_F(AdbTest, HelpersThatOutliveAdbDoNotHoldUpTheListing) {
  FakeAdb& adb = on_path();
  adb.answer("devices", "out", "List of devices attached\nemulator-5554\tdevice\n");
  adb.answer("getprop.emulator-5554", "out", "sdk_gphone64\n");
  // linger makes each step leave a helper holding the output open after the fake itself has
  // exited.
  for (const char* step : {"version", "devices", "getprop.emulator-5554"}) adb.answer(step, "linger");
  const auto started = std::chrono::steady_clock::now();
  auto devices = list_emulators();
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(devices) << devices.error().message;
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "sdk_gphone64 (Emulator)");
  // Three runs, each about a second after adb exits; adb's quick limit alone is 10 s.
  EXPECT_LT(took, std::chrono::seconds(9));
  // All three helpers are still running, which shows the listing returned without waiting for
  // them.
  EXPECT_EQ(adb.lingering().size(), 3u);
}

TEST_F(AdbTest, ListIsEmptyWhenDevicesCannotRunOrListsNone) {
  struct Case {
    const char* name;
    const char* devices_out;
    bool vanish_after_version;
    std::size_t count;
  };
  // A devices run that cannot start, after version succeeded, reads as nothing attached and not as
  // an error, unlike a devices run that exits non-zero.
  const Case cases[] = {
      {"devices cannot start", "List\nA\tdevice\n", true, 0},
      {"heading only", "List of devices attached\n\n", false, 0},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    adb.answer("devices", "out", c.devices_out);
    if (c.vanish_after_version) adb.answer("version", "vanish");
    EnvOverride env;
    env.set("PATH", folder.path().string());
    auto devices = list_emulators();
    ASSERT_TRUE(devices) << c.name;
    EXPECT_EQ(devices->size(), c.count) << c.name;
  }
}

// An adb that ran and failed has not said that nothing is attached: the
// listing fails with its reason, and the diagnostics show it.
TEST_F(AdbTest, AFailingAdbDevicesSaysWhy) {
  struct Case {
    const char* name;
    std::string out, err;
    std::string error;
    std::string diagnostics_tail;
  };
  // The error is "adb devices failed: " plus standard error, or "exit status N" when adb printed
  // nothing. Diagnostics print standard output, then the exit status, then standard error, adding
  // a newline wherever one is missing.
  const Case cases[] = {
      {"no server", "", "error: cannot connect to daemon\n", "adb devices failed: error: cannot connect to daemon",
       "--- adb devices ---\nExit status: 1\nerror: cannot connect to daemon\n"},
      {"devices listed all the same", "List of devices attached\nA\tdevice",
       "* daemon not running; starting now at tcp:5037\nerror: protocol fault",
       "adb devices failed: * daemon not running; starting now at tcp:5037\nerror: protocol fault",
       "--- adb devices ---\nList of devices attached\nA\tdevice\nExit status: 1\n"
       "* daemon not running; starting now at tcp:5037\nerror: protocol fault\n"},
      {"nothing said", "", "", "adb devices failed: exit status 1", "--- adb devices ---\nExit status: 1\n"},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    // answer returns the fake, so one step's answers can be chained.
    adb.answer("devices", "out", c.out).answer("devices", "err", c.err).answer("devices", "status", "1");
    EnvOverride env;
    env.set("PATH", folder.path().string());
    const auto devices = list_emulators();
    ASSERT_FALSE(devices) << c.name;
    EXPECT_EQ(devices.error().message, c.error) << c.name;
    const auto text = emulator_diagnostics();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ends_with(c.diagnostics_tail)) << c.name << ":\n" << *text;
  }
}

// What adb wrote reaches an error text or the diagnostics as its first lines
// and the count of bytes left out.
TEST(AdbSaid, KeepsTheFirstLinesAndSaysHowMuchWasLeftOut) {
  std::string lines;
  for (int i = 1; i <= 50; ++i) lines += "line " + std::to_string(i) + "\n";
  std::string forty;
  for (int i = 1; i <= 40; ++i) forty += "line " + std::to_string(i) + "\n";
  const std::string long_line(20000, 'x');
  // "é" is two bytes; the byte bound falls between them.
  const std::string accented = std::string(kAdbQuotedBytes - 1, 'a') + "\xc3\xa9" + "rest";
  // Traced: fifty short lines keep the first forty and give the remaining byte count. One
  // 20000-byte line is cut at kAdbQuotedBytes with a newline added before the note. A two-byte
  // character straddling the bound is dropped whole, so "é" (2 bytes) plus "rest" (4) makes 6
  // bytes left out.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"error: cannot connect to daemon\n", "error: cannot connect to daemon\n"},
      {lines, forty + "[" + std::to_string(lines.size() - forty.size()) + " more bytes of adb's output left out]"},
      {long_line, std::string(kAdbQuotedBytes, 'x') + "\n[" + std::to_string(20000 - kAdbQuotedBytes) +
                      " more bytes of adb's output left out]"},
      {accented, std::string(kAdbQuotedBytes - 1, 'a') + "\n[6 more bytes of adb's output left out]"},
  };
  for (const auto& [bytes, quoted] : cases) EXPECT_EQ(adb_said(bytes), quoted) << bytes.substr(0, 40);
}

TEST_F(AdbTest, AnAdbThatFailsWithMegabytesOfComplaintIsQuotedInPart) {
  const std::string first = "error: cannot connect to daemon at tcp:5037: Connection refused";
  std::string complaint = first + "\n";
  while (complaint.size() < (3u << 20)) complaint += "adb: the same complaint once more, and again\n";
  TempDir folder(root());
  FakeAdb adb(folder.path());
  adb.answer("devices", "err", complaint).answer("devices", "status", "1");
  adb.answer("screencap", "err", complaint).answer("screencap", "status", "1");
  EnvOverride env;
  env.set("PATH", folder.path().string());
  // A loose 64 KiB ceiling: the exact cut belongs to adb_said, and here only the megabytes staying
  // out of every message is checked.
  const std::size_t bound = 64u << 10;

  const auto devices = list_emulators();
  ASSERT_FALSE(devices);
  EXPECT_TRUE(devices.error().message.starts_with("adb devices failed: " + first + "\n")) << devices.error().message;
  EXPECT_LT(devices.error().message.size(), bound);
  const auto text = emulator_diagnostics();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Exit status: 1\n" + first + "\n"), std::string::npos);
  EXPECT_LT(text->size(), bound);
  // capture_device_screen takes an Adb directly and does no search, so no version step runs before
  // exec-out.
  const auto capture = capture_device_screen(Adb{adb.program().string()}, "emulator-5554");
  ASSERT_FALSE(capture);
  EXPECT_TRUE(capture.error().message.starts_with("screencap failed: " + first + "\n")) << capture.error().message;
  EXPECT_LT(capture.error().message.size(), bound);
}

// --- capture -------------------------------------------------------------------

struct CaptureCase {
  const char* name;
  std::vector<std::tuple<std::string, std::string, std::string>> scenario;  // step, kind, content
  std::optional<std::string> png;                                           // the bytes answered as a DataUrl
  std::string error;                                                        // otherwise this text
  Steps steps;
};

TEST_F(AdbTest, CaptureTakesExecOutOrFallsBackToScreencapPullRm) {
  const std::string garbage = "<html>not a picture</html>";
  const std::string pulled = kPng + "trailing";
  const Steps direct{"version", "exec-out"};
  const Steps fallback{"version", "exec-out", "screencap", "pull", "rm"};
  // Capture tries exec-out screencap -p first and accepts its output, whatever the exit status,
  // when it is a PNG longer than the bare signature. Otherwise it runs shell screencap into a
  // device file, pulls that file, and then removes the device copy even when pull fails. A step
  // that cannot start ends the capture, and the error names the step that was attempted.
  const CaptureCase cases[] = {
      {"exec-out gives a PNG", {{"execout", "out", kPng}}, kPng, "", direct},
      {"exec-out PNG despite a failing status",
       {{"execout", "out", kPng}, {"execout", "status", "1"}},
       kPng,
       "",
       direct},
      {"exec-out of the bare signature falls back",
       {{"execout", "out", kPngSignature}, {"pull", "file", pulled}},
       pulled,
       "",
       fallback},
      {"exec-out garbage falls back", {{"execout", "out", garbage}, {"pull", "file", kPng}}, kPng, "", fallback},
      {"exec-out prints nothing", {{"pull", "file", kPng}}, kPng, "", fallback},
      {"exec-out cannot start",
       {{"version", "vanish", ""}},
       std::nullopt,
       "adb exec-out failed: No such file or directory",
       {"version"}},
      {"screencap cannot start",
       {{"execout", "vanish", ""}},
       std::nullopt,
       "adb shell screencap failed: No such file or directory",
       {"version", "exec-out"}},
      {"screencap fails",
       {{"screencap", "status", "1"}, {"screencap", "err", "  /system/bin/sh: screencap: denied\n"}},
       std::nullopt,
       "screencap failed:   /system/bin/sh: screencap: denied\n",
       {"version", "exec-out", "screencap"}},
      {"pull fails, device copy still removed",
       {{"pull", "status", "1"}, {"pull", "err", "adb: error: failed to stat remote object"}},
       std::nullopt,
       "adb pull failed: adb: error: failed to stat remote object",
       fallback},
      {"pull fails after writing part of the file",
       {{"pull", "status", "1"}, {"pull", "file", kPng.substr(0, 20)}, {"pull", "err", "\xFF"}},
       std::nullopt,
       "adb pull failed: \xEF\xBF\xBD",
       fallback},
      {"pull cannot start, no rm",
       {{"screencap", "vanish", ""}},
       std::nullopt,
       "adb pull failed: No such file or directory",
       {"version", "exec-out", "screencap"}},
      {"pull leaves no file", {}, std::nullopt, "No such file or directory", fallback},
      {"pulled file is not a PNG",
       {{"pull", "file", garbage}},
       std::nullopt,
       "Pulled file is not a valid PNG \u2014 screen may be locked",
       fallback},
      {"pulled file is the bare signature",
       {{"pull", "file", kPngSignature}},
       std::nullopt,
       "Pulled file is not a valid PNG \u2014 screen may be locked",
       fallback},
      {"rm failure is ignored",
       {{"pull", "file", kPng}, {"rm", "status", "1"}, {"rm", "err", "rm: denied"}},
       kPng,
       "",
       fallback},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    // A vanish answer on a step takes the program away after that step, so the following step is
    // the one that cannot start.
    for (const auto& [step, kind, content] : c.scenario) adb.answer(step, kind, content);
    EnvOverride env;
    env.set("PATH", folder.path().string());

    auto result = capture_emulator("emulator-5554", "android");
    if (c.png) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      EXPECT_EQ(*result, data_url(*c.png)) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().message, c.error) << c.name;
    }
    EXPECT_EQ(adb.steps(), c.steps) << c.name;
    // Every outcome, success or failure, must leave the temporary folder empty.
    EXPECT_EQ(temp_leftovers(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(AdbTest, FallbackRunsTheExactAdbCommandsWithAPrivateLocalCopy) {
  FakeAdb& adb = on_path();
  adb.answer("pull", "file", kPng);
  ASSERT_TRUE(capture_emulator("R58M1234ABC", "android"));

  const auto calls = adb.calls();
  ASSERT_EQ(calls.size(), 5u);
  using Args = std::vector<std::string>;
  EXPECT_EQ(calls[0], (Args{"version"}));
  EXPECT_EQ(calls[1], (Args{"-s", "R58M1234ABC", "exec-out", "screencap", "-p"}));
  // The device-side path is fixed under /data/local/tmp; only the local copy gets a private place.
  EXPECT_EQ(calls[2], (Args{"-s", "R58M1234ABC", "shell", "screencap", "-p", "/data/local/tmp/tavro_cap.png"}));
  // The pull's fifth argument is the local destination; its folder name is not fixed, so only its
  // shape is checked.
  ASSERT_EQ(calls[3].size(), 5u);
  EXPECT_EQ(Args(calls[3].begin(), calls[3].begin() + 4),
            (Args{"-s", "R58M1234ABC", "pull", "/data/local/tmp/tavro_cap.png"}));
  // The local copy is tavro_cap.png in a folder of its own inside the temporary folder.
  const fs::path local = calls[3][4];
  EXPECT_EQ(local.filename(), "tavro_cap.png");
  EXPECT_EQ(local.parent_path().parent_path(), root() / "tmp");
  EXPECT_EQ(calls[4], (Args{"-s", "R58M1234ABC", "shell", "rm", "/data/local/tmp/tavro_cap.png"}));
  // The private folder itself is gone, not just the file inside it.
  EXPECT_FALSE(fs::exists(local.parent_path()));
}

TEST_F(AdbTest, PlatformIsCheckedBeforeAdbIsLookedFor) {
  struct Case {
    const char* platform;
    bool with_adb;
    std::string error;
  };
  // The platform must be exactly "android" or "ios": "ios" is refused with the macOS message, and
  // any other spelling, case or trailing blank is unknown. These errors come before the adb
  // search, so an installed fake records no steps.
  const Case cases[] = {
      {"ios", true, "iOS Simulator is only available on macOS"},
      {"Android", true, "Unknown platform: Android"},
      {"", true, "Unknown platform: "},
      {"android ", true, "Unknown platform: android "},
      {"android", false, "ADB not found in PATH or standard locations"},
      {"ios", false, "iOS Simulator is only available on macOS"},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    std::optional<FakeAdb> adb;
    if (c.with_adb) adb.emplace(folder.path());
    EnvOverride env;
    env.set("PATH", folder.path().string());
    auto single = capture_emulator("emulator-5554", c.platform);
    auto themed = capture_emulator_themed("emulator-5554", c.platform);
    ASSERT_FALSE(single) << c.platform;
    ASSERT_FALSE(themed) << c.platform;
    EXPECT_EQ(single.error().message, c.error);
    EXPECT_EQ(themed.error().message, c.error);
    if (adb) {
      EXPECT_EQ(adb->steps(), Steps{}) << c.platform;
    }
  }
}

TEST_F(AdbTest, ThemedCaptureTakesLightThenDarkAndLeavesNightModeAuto) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, std::string>> scenario;
    std::string error;  // empty: both pictures are taken
    Steps steps;
  };
  const std::string light = kPng + "light";
  const std::string dark = kPng + "dark";
  // Themed capture sets night mode to no, captures, sets it to yes, captures again, and finally
  // sets auto, even after a failure. A failed light capture skips the dark one, and night-mode
  // failures are ignored. Answers keyed with .no or .yes apply only under that night mode, which
  // is how light and dark get different bytes.
  const Case cases[] = {
      {"both pictures",
       {{"execout.no", "out", light}, {"execout.yes", "out", dark}},
       "",
       {"version", "night no", "exec-out", "night yes", "exec-out", "night auto"}},
      {"dark fails",
       {{"execout.no", "out", light}, {"screencap.yes", "status", "1"}, {"screencap.yes", "err", "dark broke"}},
       "screencap failed: dark broke",
       {"version", "night no", "exec-out", "night yes", "exec-out", "screencap", "night auto"}},
      {"light fails, no dark capture",
       {{"pull.no", "file", "locked"}, {"execout.yes", "out", dark}},
       "Pulled file is not a valid PNG \u2014 screen may be locked",
       {"version", "night no", "exec-out", "screencap", "pull", "rm", "night auto"}},
      {"night-mode failures ignored",
       {{"execout.no", "out", light}, {"execout.yes", "out", dark}, {"night", "status", "255"}},
       "",
       {"version", "night no", "exec-out", "night yes", "exec-out", "night auto"}},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    for (const auto& [step, kind, content] : c.scenario) adb.answer(step, kind, content);
    EnvOverride env;
    env.set("PATH", folder.path().string());

    auto result = capture_emulator_themed("emulator-5554", "android");
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      EXPECT_EQ(result->light, data_url(light));
      EXPECT_EQ(result->dark, data_url(dark));
      Json json = *result;
      // Serialized with light as the first key.
      EXPECT_EQ(json.begin().key(), "light") << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().message, c.error) << c.name;
    }
    EXPECT_EQ(adb.steps(), c.steps) << c.name;
    EXPECT_EQ(temp_leftovers(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(AdbTest, SerialReachesAdbUnchangedAsOneArgument) {
  FakeAdb& adb = on_path();
  adb.answer("execout", "out", kPng);
  const fs::path canary = root() / "home/canary";
  testing::write_file(canary, "still here");
  const fs::path pwned = root() / "pwned";
  // Each serial holds shell syntax, quotes or white space, and each must arrive as one unchanged
  // argument, which shows no shell parses the command. The empty serial and "-s" are passed
  // through as they are too.
  const std::string serials[] = {
      "; rm -rf ~", "$(touch " + pwned.string() + ")", "`touch " + pwned.string() + "`", "a b\tc", "'\"\\", "-s", "",
  };
  for (const auto& serial : serials) {
    ASSERT_TRUE(capture_emulator(serial, "android")) << serial;
    const auto calls = adb.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (std::vector<std::string>{"-s", serial, "exec-out", "screencap", "-p"}));
  }
  // The home file survives and neither touch command ran.
  EXPECT_TRUE(fs::exists(canary));
  EXPECT_FALSE(fs::exists(pwned));
}

TEST_F(AdbTest, SerialWithNulIsRefusedRatherThanCutShort) {
  FakeAdb& adb = on_path();
  adb.answer("execout", "out", kPng);
  // Fifteen bytes, so the NUL and the x after it belong to the serial. An argument cannot carry
  // NUL, so it is refused before exec-out runs and only version is recorded.
  auto result = capture_emulator(std::string("emulator-5554\0x", 15), "android");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "adb exec-out failed: argument holds a NUL character");
  EXPECT_EQ(adb.steps(), Steps{"version"});
}

// --- time limits -------------------------------------------------------------------

TEST_F(AdbTest, AStuckAdbRunIsEndedAndNamesItsStep) {
  // Short limits keep the runs quick; a stuck step is ended and its error names the step and the
  // limit in milliseconds.
  const AdbTimeLimits limits{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
  struct Case {
    const char* stuck;
    std::string error;
    Steps steps;
  };
  // A stuck pull is still followed by rm, and no local file is left behind.
  const Case cases[] = {
      {"execout", "adb exec-out failed: timed out after 300 ms", {"exec-out"}},
      {"screencap", "adb shell screencap failed: timed out after 300 ms", {"exec-out", "screencap"}},
      {"pull", "adb pull failed: timed out after 300 ms", {"exec-out", "screencap", "pull", "rm"}},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    adb.answer(c.stuck, "sleep", "30").answer("pull", "file", kPng);
    auto result = capture_device_screen(Adb{adb.program().string(), limits}, "emulator-5554");
    ASSERT_FALSE(result) << c.stuck;
    EXPECT_EQ(result.error().message, c.error);
    EXPECT_EQ(adb.steps(), c.steps) << c.stuck;
    EXPECT_EQ(temp_leftovers(), std::vector<std::string>{}) << c.stuck;
  }
}

TEST_F(AdbTest, AStuckModelLookupGivesTheSerialAsItsName) {
  const AdbTimeLimits limits{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
  FakeAdb& adb = on_path();
  adb.answer("devices", "out", "List\nstuck\tdevice\nfine\tdevice\n");
  adb.answer("getprop.stuck", "sleep", "30").answer("getprop.stuck", "out", "never");
  adb.answer("getprop.fine", "out", "Pixel");
  // A getprop that runs out of time costs only that device its model: the listing succeeds, and
  // the device keeps its serial as its name.
  const auto devices = list_devices(Adb{"adb", limits});
  ASSERT_TRUE(devices) << devices.error().message;
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].name, "stuck");
  EXPECT_EQ((*devices)[1].name, "Pixel (Android)");
}

// An adb that does not answer is told as that, not as "no emulator" or "no
// adb": the listing, the capture's search and the diagnostics all say it.
TEST_F(AdbTest, AnAdbThatDoesNotAnswerIsToldAsSuch) {
  // Different limits show which one applies: 300 ms bounds adb version and 400 ms bounds adb
  // devices.
  const AdbTimeLimits limits{std::chrono::milliseconds(300), std::chrono::milliseconds(400)};
  struct Case {
    const char* stuck;
    std::string error;
    std::string diagnostics_head;
  };
  // A stuck version fails the search itself, and the diagnostics still list what was checked; a
  // stuck devices run fails only the listing, after a search that succeeded.
  const Case cases[] = {
      {"version", "adb did not answer within 300 ms (adb version)",
       "ADB: adb did not answer within 300 ms (adb version)\nChecked: PATH, ANDROID_HOME, ANDROID_SDK_ROOT\n"},
      {"devices", "adb did not answer within 400 ms (adb devices)",
       "ADB: adb\nVersion: \n\n--- adb devices ---\nerror: timed out after 400 ms\n"},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    adb.answer(c.stuck, "sleep", "30").answer("devices", "out", "List\nemulator-5554\tdevice\n");
    EnvOverride env;
    env.set("PATH", folder.path().string());

    const auto found = find_adb(limits);
    // found holds an optional Adb inside a Result: an error passes through as the listing's error,
    // a found adb is listed, and none gives an empty list.
    const auto listed = found ? (*found ? list_devices(**found) : std::vector<EmulatorDevice>{})
                              : Result<std::vector<EmulatorDevice>>(std::unexpected(found.error()));
    ASSERT_FALSE(listed) << c.stuck;
    EXPECT_EQ(listed.error().message, c.error);
    EXPECT_TRUE(adb_diagnostics(found).starts_with(c.diagnostics_head)) << adb_diagnostics(found);
  }

  // An adb on the search path that does not answer is passed over for one
  // that is installed in the SDK, as one that fails is.
  on_path().answer("version", "sleep", "30");
  FakeAdb& sdk = install(root() / "sdk/platform-tools");
  env_.set("ANDROID_HOME", (root() / "sdk").string());
  const auto found = find_adb(limits);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->location, sdk.program().string());
}

// The reported case: exec-out pours 400 MB that start like a PNG.
TEST_F(AdbTest, AScreenshotPastTheOutputBoundFailsWithMemoryBounded) {
  FakeAdb& adb = on_path();
  // The answer starts with the PNG signature, then floods 400 MiB, so the output keeps looking
  // like a picture until the bound stops it.
  adb.answer("execout", "out", kPngSignature).answer("execout", "flood", std::to_string(400u << 20));
  reset_peak_memory();
  const std::size_t before = peak_memory_bytes();
  auto result = capture_emulator("emulator-5554", "android");
  // Growth of the process's peak memory during the capture; the peak is reset first so earlier
  // tests' peaks are not counted.
  const std::size_t grown = peak_memory_bytes() - before;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "adb exec-out failed: output larger than 64 MiB");
  EXPECT_EQ(adb.steps(), (Steps{"version", "exec-out"}));
  // The output up to the bound and the sanitizer's own bookkeeping: not the
  // 400 MB.
  EXPECT_LT(grown, kAdbOutputBytes + (24u << 20));
}

TEST_F(AdbTest, EveryCaptureStepIsBoundedInWhatItTakesFromAdb) {
  // A 1 MiB bound, passed as Adb's third field, replaces the default so every step can be pushed
  // past it cheaply.
  const std::size_t bound = 1u << 20;
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, std::string>> scenario;
    std::string error;
    Steps steps;
  };
  // One byte past the bound is enough to fail. The at-bound case is 8 signature bytes plus bound-8
  // flood bytes, exactly the bound, and it is accepted. A pulled file of signature plus bound
  // bytes fails on the file's size instead.
  const std::string past = std::to_string(bound + 1);
  const Case cases[] = {
      {"exec-out", {{"execout", "flood", past}}, "adb exec-out failed: output larger than 1 MiB", {"exec-out"}},
      {"exec-out at the bound",
       {{"execout", "out", kPngSignature}, {"execout", "flood", std::to_string(bound - 8)}},
       "",
       {"exec-out"}},
      {"screencap",
       {{"screencap", "flood", past}},
       "adb shell screencap failed: output larger than 1 MiB",
       {"exec-out", "screencap"}},
      {"pull output",
       {{"pull", "flood", past}},
       "adb pull failed: output larger than 1 MiB",
       {"exec-out", "screencap", "pull", "rm"}},
      {"pulled file",
       {{"pull", "file", kPngSignature + std::string(bound, 'x')}},
       "adb pull failed: the pulled file is larger than 1 MiB",
       {"exec-out", "screencap", "pull", "rm"}},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    for (const auto& [step, kind, content] : c.scenario) adb.answer(step, kind, content);
    auto result = capture_device_screen(Adb{adb.program().string(), {}, bound}, "emulator-5554");
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      // Base64 of n bytes takes (n+2)/3*4 characters: for 1048576 bytes that is 349526 groups, or
      // 1398104 characters after the prefix.
      EXPECT_EQ(result->size(), std::string_view("data:image/png;base64,").size() + (bound + 2) / 3 * 4) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().message, c.error);
    }
    EXPECT_EQ(adb.steps(), c.steps) << c.name;
    EXPECT_EQ(temp_leftovers(), std::vector<std::string>{}) << c.name;
  }
}

// --- diagnostics -------------------------------------------------------------------

TEST_F(AdbTest, DiagnosticsWithoutAdbListTheCandidates) {
  // With nothing found, the text names the searched sources, then each standard place with whether
  // it exists.
  const std::string home = (root() / "home").string();
  auto text = emulator_diagnostics();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "ADB: not found\n"
            "Checked: PATH, ANDROID_HOME, ANDROID_SDK_ROOT\n"
            "  - " +
                home +
                "/Android/Sdk/platform-tools/adb (exists: false)\n"
                "  - " +
                home + "/.local/share/Android/sdk/platform-tools/adb (exists: false)\n");
}

TEST_F(AdbTest, DiagnosticsWithAdbShowVersionAndDeviceTable) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, std::string>> scenario;
    std::string expected;
  };
  // The devices table is copied as it is, CRLF and all; of the version output only the first line
  // is kept, trimmed of blanks.
  const std::string table = "List of devices attached\r\nemulator-5554\tdevice\r\nR58M\tunauthorized\r\n\r\n";
  const Case cases[] = {
      {"version and devices",
       {{"version", "out", "Android Debug Bridge version 1.0.41\nVersion 34.0.5\nInstalled as /x/adb\n"},
        {"devices", "out", table}},
       "ADB: adb\nVersion: Android Debug Bridge version 1.0.41\n\n--- adb devices ---\n" + table},
      {"version prints nothing",
       {{"devices", "out", "List of devices attached\n"}},
       "ADB: adb\nVersion: \n\n--- adb devices ---\nList of devices attached\n"},
      {"version blanks trimmed, devices without final line feed",
       {{"version", "out", " \tAndroid Debug Bridge version 1.0.41 \r\nmore"}, {"devices", "out", "List"}},
       "ADB: adb\nVersion: Android Debug Bridge version 1.0.41\n\n--- adb devices ---\nList"},
      {"neither can start after the search",
       {{"version", "vanish", ""}},
       "ADB: adb\n\n--- adb devices ---\nerror: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    TempDir folder(root());
    FakeAdb adb(folder.path());
    for (const auto& [step, kind, content] : c.scenario) adb.answer(step, kind, content);
    EnvOverride env;
    env.set("PATH", folder.path().string());
    auto text = emulator_diagnostics();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST_F(AdbTest, DiagnosticsNameTheSdkLocation) {
  FakeAdb& adb = install(root() / "sdk/platform-tools");
  adb.answer("version", "out", "Android Debug Bridge version 1.0.41\n");
  env_.set("ANDROID_SDK_ROOT", (root() / "sdk").string());
  auto text = emulator_diagnostics();
  ASSERT_TRUE(text);
  // An SDK adb is named by its full path, and empty devices output leaves just the section header.
  EXPECT_EQ(*text, "ADB: " + adb.program().string() +
                       "\nVersion: Android Debug Bridge version 1.0.41\n\n--- adb devices ---\n");
}

}  // namespace
}  // namespace tavro
