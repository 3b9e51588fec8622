// The updater against an update server on 127.0.0.1: manifest checks,
// version comparison, signed downloads and the replacement of the program's
// file. Every key pair is made by the test.
#include "shell/updater.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "fake_service.hpp"
#include "minisign_signer.hpp"
#include "shell/minisign.hpp"
#include "shell/semver.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;
namespace fake = tavro::testing;
using fake::MinisignKey;

constexpr const char* kManifestPath = "/api/update/latest.json";

std::string random_bytes(std::size_t n) {
  std::mt19937 rng(42);
  std::string out(n, '\0');
  for (char& c : out) c = char(rng());
  return out;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- versions ---------------------------------------------------------------

TEST(SemanticVersion, ReadsOnlyStrictVersions) {
  for (const char* good : {"0.1.3", "10.20.30", "1.0.0-alpha.1", "1.0.0-x-y.0a", "1.0.0+build.7", "1.0.0-rc.1+b"}) {
    EXPECT_TRUE(parse_semantic_version(good)) << good;
  }
  for (const char* bad : {"", "1", "1.2", "v1.2.3", "1.2.3.4", "01.2.3", "1.2.-3", "1.2.3-", "1.2.3-01", "1.2.3+",
                          "1.2.3-a..b", " 1.2.3", "1.2.3 ", "1.2.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

TEST(SemanticVersion, RanksByPrecedence) {
  // Each ranks below the next.
  const char* ordered[] = {"0.1.2",      "0.1.3-alpha",  "0.1.3-alpha.1", "0.1.3-alpha.beta",
                           "0.1.3-beta", "0.1.3-beta.2", "0.1.3-beta.11", "0.1.3-rc.1",
                           "0.1.3",      "0.1.4",        "0.2.0",         "0.10.0",
                           "1.0.0",      "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_TRUE(compare_versions(*parse_semantic_version(ordered[i]), *parse_semantic_version(ordered[i + 1])) < 0)
        << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(compare_versions(*parse_semantic_version(ordered[i + 1]), *parse_semantic_version(ordered[i])) > 0)
        << ordered[i + 1] << " > " << ordered[i];
  }
  EXPECT_TRUE(compare_versions(*parse_semantic_version("1.0.0+a"), *parse_semantic_version("1.0.0+b")) == 0);
}

// --- keys and signatures ----------------------------------------------------

TEST(MinisignKeySetting, IsThe152CharacterFormAndReadsBack) {
  const MinisignKey key;
  const std::string setting = key.public_key_setting();
  EXPECT_EQ(setting.size(), 152u);
  EXPECT_TRUE(parse_minisign_public_key(setting));
  EXPECT_EQ(parse_minisign_public_key("").error().message, "no update key is configured");
  EXPECT_EQ(parse_minisign_public_key("!!!!").error().message,
            "update key: base64 decode: Invalid symbol 33, offset 0.");
  EXPECT_EQ(parse_minisign_public_key(base64_encode("untrusted comment: x\nAAAA\n")).error().message,
            "update key: not a minisign public key");
}

// --- the check --------------------------------------------------------------

class UpdateServer : public ::testing::Test {
 protected:
  fake::FakeService server{[this](const fake::Received& r) { return respond(r); }};
  std::function<fake::Reply(const fake::Received&)> respond = [](const fake::Received&) { return fake::Reply{204}; };
  MinisignKey key;
  UpdaterConfig config{{server.url(kManifestPath)}, key.public_key_setting(), true};

  Json manifest(const std::string& version, const std::string& package, Json entry = Json::object()) const {
    entry["url"] = server.url("/packages/tavro-" + version);
    entry["signature"] = base64_encode(key.sign(package));
    return Json{{"version", version}, {"platforms", {{std::string(update_platform()), entry}}}};
  }

  Result<std::optional<UpdateOffer>> check() const { return check_for_update(config, "0.1.3"); }
};

TEST_F(UpdateServer, AsksTheEndpointForJsonAndTakes204AsNoUpdate) {
  auto found = check();
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_FALSE(*found);
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].line(), std::string("GET ") + kManifestPath);
  EXPECT_EQ(received[0].header("Accept"), "application/json");
}

TEST_F(UpdateServer, AnyOtherStatusOutside2xxFailsTheCheck) {
  respond = [](const fake::Received&) { return fake::Reply{500, "boom", "text/plain"}; };
  EXPECT_EQ(check().error().message, "Update check 500 Internal Server Error: boom");
  respond = [](const fake::Received&) { return fake::Reply{404, "", "text/plain"}; };
  EXPECT_EQ(check().error().message, "Update check 404 Not Found: ");
}

TEST_F(UpdateServer, OffersOnlyANewerVersion) {
  const std::pair<const char*, bool> cases[] = {{"0.1.2", false},     {"0.1.3", false}, {"0.1.3-rc.1", false},
                                                {"0.1.4-beta", true}, {"0.1.4", true},  {"1.0.0", true}};
  for (const auto& [version, offered] : cases) {
    respond = [&, version = std::string(version)](const fake::Received&) {
      return fake::Reply{200, manifest(version, "pkg").dump()};
    };
    auto found = check();
    ASSERT_TRUE(found) << version << ": " << found.error().message;
    ASSERT_EQ(found->has_value(), offered) << version;
    if (offered) {
      EXPECT_EQ((*found)->version, version);
      EXPECT_EQ(Json(**found).dump(), Json({{"version", version}, {"currentVersion", "0.1.3"}}).dump());
    }
  }
}

TEST_F(UpdateServer, RefusesManifestsItCannotUse) {
  const std::string platform(update_platform());
  Json good = manifest("0.2.0", "pkg");
  auto without = [&](const std::string& member) {
    Json m = good;
    m["platforms"][platform].erase(member);
    return m.dump();
  };
  auto with = [&](const std::string& member, const Json& value) {
    Json m = good;
    m["platforms"][platform][member] = value;
    return m.dump();
  };
  const std::pair<std::string, std::string> cases[] = {
      {"not json",
       "update manifest: [json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
       "while parsing value - invalid literal; last read: 'no'"},
      {"[]", "update manifest: missing `version`"},
      {R"({"version": 2})", "update manifest: missing `version`"},
      {R"({"version": "2.0"})", "update manifest: `version` 2.0 is not a semantic version"},
      {R"({"version": "2.0.0"})", "update manifest: missing `platforms`"},
      {R"({"version": "2.0.0", "platforms": {"other-os": {}}})", "update manifest: no package for " + platform},
      {without("url"), "update manifest: missing `url` of the " + platform + " package"},
      {without("signature"), "update manifest: missing `signature` of the " + platform + " package"},
      {with("signature", "not base64!!"), "update manifest: `signature`: base64 decode: Invalid symbol 32, offset 3."},
      {with("signature", base64_encode("hello")), "update manifest: `signature`: not a minisign signature"},
      {with("url", "http://example.com/tavro"), "update manifest: the package address must use https"},
      {with("url", "ftp://127.0.0.1/tavro"), "update manifest: the package address must use https"},
      {with("size", -1), "update manifest: `size` must be a whole number of bytes"},
      {with("size", "12"), "update manifest: `size` must be a whole number of bytes"},
  };
  for (const auto& [body, error] : cases) {
    respond = [&, body](const fake::Received&) { return fake::Reply{200, body}; };
    auto found = check();
    ASSERT_FALSE(found) << body;
    EXPECT_EQ(found.error().message, error);
  }
}

TEST_F(UpdateServer, SpeaksPlainHttpOnlyToAnEndpointFromTheEnvironment) {
  config.overridden = false;
  EXPECT_EQ(check().error().message, "GET " + server.url(kManifestPath) + ": plain http is not allowed, use https");
  EXPECT_TRUE(server.received().empty());
}

TEST_F(UpdateServer, OffersNothingWithoutAKey) {
  config.pubkey.clear();
  EXPECT_EQ(check().error().message, "no update key is configured");
  EXPECT_TRUE(server.received().empty());
}

TEST(UpdaterConfig, TheVariablesReplaceTheBuiltInEndpointAndKeyInAnAutomationStartOnly) {
  ::unsetenv("TAVRO_UPDATE_ENDPOINT");
  ::unsetenv("TAVRO_UPDATE_PUBKEY");
  const UpdaterConfig built_in = updater_config(true);
  ASSERT_EQ(built_in.endpoints.size(), 1u);
  EXPECT_TRUE(built_in.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(built_in.endpoints[0].ends_with(kManifestPath));
  EXPECT_FALSE(built_in.overridden);

  ::setenv("TAVRO_UPDATE_ENDPOINT", "http://127.0.0.1:9/api/update/latest.json", 1);
  ::setenv("TAVRO_UPDATE_PUBKEY", "a2V5", 1);
  const UpdaterConfig overridden = updater_config(true);
  const UpdaterConfig normal_start = updater_config(false);
  ::unsetenv("TAVRO_UPDATE_ENDPOINT");
  ::unsetenv("TAVRO_UPDATE_PUBKEY");
  EXPECT_EQ(overridden.endpoints, std::vector<std::string>{"http://127.0.0.1:9/api/update/latest.json"});
  EXPECT_EQ(overridden.pubkey, "a2V5");
  EXPECT_TRUE(overridden.overridden);
  EXPECT_EQ(normal_start.endpoints, built_in.endpoints);
  EXPECT_EQ(normal_start.pubkey, built_in.pubkey);
  EXPECT_FALSE(normal_start.overridden);
}

// --- download and install ---------------------------------------------------

class UpdateInstall : public UpdateServer {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavro-install.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    program_ = folder_ / "tavro";
    std::ofstream(program_, std::ios::binary) << "the installed program";
    fs::permissions(program_, fs::perms(0755));
    ::stat(program_.c_str(), &before_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The server offers `served` as the package of a manifest built by `make`.
  void serve(std::string served, std::function<Json()> make, bool chunked = false) {
    respond = [this, served = std::move(served), make = std::move(make), chunked](const fake::Received& r) {
      if (r.target == kManifestPath) return fake::Reply{200, make().dump()};
      return fake::Reply{200, served, "application/octet-stream", chunked};
    };
  }

  // Check, download and install, the way the service runs them.
  Result<void> update() {
    auto found = check();
    if (!found) return std::unexpected(found.error());
    if (!*found) return fail("no update offered");
    auto staged = download_update(config, **found, program_, [this](const DownloadEvent& e) { events_.push_back(e); });
    if (!staged) return std::unexpected(staged.error());
    return install_update(std::move(*staged), program_);
  }

  void expect_untouched() {
    EXPECT_EQ(read(program_), "the installed program");
    struct stat now {};
    ::stat(program_.c_str(), &now);
    EXPECT_EQ(now.st_ino, before_.st_ino);
    expect_no_leftovers();
  }
  void expect_no_leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"tavro"});
  }
  std::uint64_t progress_total() const {
    std::uint64_t sum = 0;
    for (const auto& e : events_) sum += e.chunk_length;
    return sum;
  }

  fs::path folder_, program_;
  struct stat before_ {};
  std::vector<DownloadEvent> events_;
};

TEST_F(UpdateInstall, AVerifiedPackageReplacesTheProgramInOneRename) {
  const std::string package = random_bytes(300'000);
  serve(package, [&] { return manifest("0.2.0", package, {{"size", package.size()}}); });
  // A process that runs the old program keeps reading the old file.
  std::ifstream running(program_, std::ios::binary);

  auto updated = update();
  ASSERT_TRUE(updated) << updated.error().message;
  EXPECT_EQ(read(program_), package);
  struct stat after {};
  ::stat(program_.c_str(), &after);
  EXPECT_NE(after.st_ino, before_.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0755u);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(running), {}), "the installed program");
  expect_no_leftovers();

  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(Json(events_.front()).dump(), R"({"type":"Started","contentLength":300000})");
  EXPECT_EQ(Json(events_.back()).dump(), R"({"type":"Finished"})");
  for (std::size_t i = 1; i + 1 < events_.size(); ++i) EXPECT_EQ(events_[i].kind, DownloadEvent::Kind::progress);
  EXPECT_EQ(progress_total(), package.size());
  // Progress comes in steps of at least 64 KiB; only the last may be shorter.
  EXPECT_TRUE(Json(events_[1]).dump().starts_with(R"({"type":"Progress","chunkLength":)"));
  for (std::size_t i = 1; i + 2 < events_.size(); ++i) EXPECT_GE(events_[i].chunk_length, 65536u);

  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].line(), "GET /packages/tavro-0.2.0");
}

TEST_F(UpdateInstall, TakesTheLegacySignatureFormAndDownloadsWithoutContentLength) {
  const std::string package = random_bytes(150'000);
  serve(
      package,
      [&] {
        Json m = manifest("0.2.0", package);
        m["platforms"][std::string(update_platform())]["signature"] = base64_encode(key.sign(package, false));
        return m;
      },
      true);
  auto updated = update();
  ASSERT_TRUE(updated) << updated.error().message;
  EXPECT_EQ(read(program_), package);
  EXPECT_EQ(Json(events_.front()).dump(), R"({"type":"Started"})");
  EXPECT_EQ(progress_total(), package.size());
  EXPECT_EQ(events_.back().kind, DownloadEvent::Kind::finished);
}

TEST_F(UpdateInstall, RefusesPackagesThatDoNotVerifyAndChangesNothing) {
  const std::string package = random_bytes(100'000);
  std::string tampered = package;
  tampered[5000] ^= 1;
  const MinisignKey stranger;
  const MinisignKey impostor = MinisignKey().with_key_id_of(key);
  struct Case {
    const char* what;
    std::string served;
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {"a tampered package", tampered, key.sign(package), "update signature: the signature does not match the file"},
      {"another key", package, stranger.sign(package), "update signature: the signature was made with another key"},
      {"another key under this key's id", package, impostor.sign(package),
       "update signature: the signature does not match the file"},
      {"an altered trusted comment", package,
       [&] {
         std::string s = key.sign(package);
         const auto at = s.find("file:tavro");
         return s.replace(at, 10, "file:other");
       }(),
       "update signature: the signature's trusted comment was altered"},
  };
  for (const auto& c : cases) {
    events_.clear();
    serve(c.served, [&] {
      Json m = manifest("0.2.0", package);
      m["platforms"][std::string(update_platform())]["signature"] = base64_encode(c.signature);
      return m;
    });
    auto updated = update();
    ASSERT_FALSE(updated) << c.what;
    EXPECT_EQ(updated.error().message, c.error) << c.what;
    expect_untouched();
  }
}

TEST_F(UpdateInstall, RefusesAPackageOfAnotherSizeThanAnnounced) {
  const std::string package = random_bytes(200'000);
  const std::pair<std::uint64_t, bool> cases[] = {{150'000, false}, {150'000, true}, {250'000, false}};
  const std::string errors[] = {"update package: larger than the 150000 bytes announced",
                                "update package: larger than the 150000 bytes announced",
                                "update package: 200000 bytes, not the 250000 bytes announced"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto [size, chunked] = cases[i];
    serve(
        package,
        [&, size] {
          return manifest("0.2.0", package, {{"size", size}});
        },
        chunked);
    auto updated = update();
    ASSERT_FALSE(updated) << i;
    EXPECT_EQ(updated.error().message, errors[i]);
    expect_untouched();
  }
}

TEST_F(UpdateInstall, AFailedDownloadLeavesNothingBehind) {
  respond = [this](const fake::Received& r) {
    if (r.target == kManifestPath) return fake::Reply{200, manifest("0.2.0", "pkg").dump()};
    return fake::Reply{404, "no such package", "text/plain"};
  };
  auto updated = update();
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().message, "Update download 404 Not Found: no such package");
  EXPECT_TRUE(events_.empty());
  expect_untouched();
}

TEST_F(UpdateInstall, AStagedPackageThatIsDroppedIsRemoved) {
  const std::string package = random_bytes(1000);
  serve(package, [&] { return manifest("0.2.0", package); });
  auto found = check();
  ASSERT_TRUE(found && *found);
  {
    auto staged = download_update(config, **found, program_, [](const DownloadEvent&) {});
    ASSERT_TRUE(staged) << staged.error().message;
    EXPECT_EQ(read(staged->path()), package);
  }
  expect_untouched();
}

}  // namespace
}  // namespace tavro
