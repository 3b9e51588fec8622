// App Store Connect commands against a fake of the REST interface on
// 127.0.0.1, with the credential in the session's real keyring.
#include "publish/asc.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "base/base64.hpp"
#include "base/http_client.hpp"
#include "base/md5.hpp"
#include "commands/command_table.hpp"
#include "fake_service.hpp"
#include "session_credential.hpp"
#include "shell/worker_pool.hpp"
#include "test_keys.hpp"

namespace tavro {
namespace {

namespace fake = tavro::testing;
using Routes = std::map<std::string, fake::Reply>;

// Builds 10000 bytes from (i*131) ^ (i>>7) cut to a char, so the bytes vary along the image and a
// part's body can be traced back to its offset with find. Index 0 gives a zero byte, so the image
// is binary, not text.
std::string test_image() {
  std::string image(10000, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = char((i * 131) ^ (i >> 7));
  return image;
}

// Each test talks to a FakeService whose handler looks up the request line in routes. Anything
// unrouted gets 404 with an App Store Connect-style error body, which the path-segment case relies
// on.
class AscPublishing : public ::testing::Test {
 public:
  void SetUp() override {
    TAVRO_REQUIRE_TEST_SESSION();
    if (!turn) turn.emplace("asc");
    ::setenv("TAVRO_ASC_BASE_URL", service.url("/v1").c_str(), 1);
    // A complete credential: issuer, key id and the PKCS#8 PEM of a P-256 key. The first test
    // finds ISS-1 and KID-1 again in the signed token.
    store(Json{{"issuerId", "ISS-1"}, {"keyId", "KID-1"}, {"p8", fake::p256_key().pkcs8_pem}}.dump());
    // Called after store so every test starts from the default happy-path routes.
    reset_routes();
  }
  void TearDown() override {
    ::unsetenv("TAVRO_ASC_BASE_URL");
    // The stored credential is forgotten only when the session is a throwaway one.
    if (fake::in_throwaway_session()) fake::forget_credential("asc");
  }

  void store(const std::string& text) { fake::store_credential("asc", text); }

  // Turns a relative url into the fake's absolute one so upload parts reach the same fake as the
  // API calls. The field must already hold a string for get<std::string> to succeed.
  Json operation(Json fields) {
    fields["url"] = service.url(fields["url"].get<std::string>());
    return fields;
  }

  // Makes the reservation reply screenshot SHOT1. With null operations the reply has no attributes
  // at all, and the command then goes straight from reservation to commit.
  void reserve_with(Json operations) {
    Json data = {{"id", "SHOT1"}, {"type", "appScreenshots"}};
    // Only a non-null argument adds attributes, so an empty Json array still yields an
    // uploadOperations member.
    if (!operations.is_null()) data["attributes"] = {{"uploadOperations", operations}};
    routes["POST /v1/appScreenshots"] = {201, Json{{"data", data}}.dump()};
  }

  // Default path: version VER1 and localization LOC1 for en-US, listed after a de-DE one so the
  // lookup must match the locale rather than take the first entry. The only existing set has
  // display type APP_IPHONE_65, so the APP_IPHONE_67 upload has to create SET-67.
  void reset_routes() {
    routes = {
        {"GET /v1/apps/APP1/appStoreVersions?limit=10", {200, R"({"data":[{"id":"VER1","type":"appStoreVersions"}]})"}},
        {"GET /v1/appStoreVersions/VER1/appStoreVersionLocalizations?limit=200",
         {200,
          R"({"data":[{"id":"LOC-de","attributes":{"locale":"de-DE"}},{"id":"LOC1","attributes":{"locale":"en-US"}}]})"}},
        {"GET /v1/appStoreVersionLocalizations/LOC1/appScreenshotSets?limit=200",
         {200, R"({"data":[{"id":"SET-65","attributes":{"screenshotDisplayType":"APP_IPHONE_65"}}]})"}},
        {"POST /v1/appScreenshotSets", {201, R"({"data":{"id":"SET-67","type":"appScreenshotSets"}})"}},
        {"PATCH /v1/appScreenshots/SHOT1", {200, R"({"data":{"id":"SHOT1"}})"}},
        {"PUT /upload/1", {200, ""}},
        {"PUT /upload/2", {200, ""}},
        {"POST /upload/3", {200, ""}},
    };
    // Three parts. The first covers 0 to 4000 with a header list: only the string-valued
    // Content-Type goes out, while the numeric X-Number, a non-object entry and a nameless value
    // are passed over without failing. The second has an empty method and is still sent as PUT.
    // The third starts at 8000 with no length and runs to the end, 2000 bytes.
    reserve_with(Json::array({
        operation({{"method", "PUT"},
                   {"url", "/upload/1"},
                   {"offset", 0},
                   {"length", 4000},
                   {"requestHeaders", Json::array({{{"name", "Content-Type"}, {"value", "image/png"}},
                                                   {{"name", "X-Number"}, {"value", 5}},
                                                   "not an object",
                                                   {{"name", "X-Only-Name"}}})}}),
        operation({{"method", ""}, {"url", "/upload/2"}, {"offset", 4000}, {"length", 4000}}),
        operation({{"method", "POST"}, {"url", "/upload/3"}, {"offset", 8000}}),
    }));
  }

  // Runs asc_upload_screenshot with defaults for APP1, en-US and APP_IPHONE_67, carrying the whole
  // test image as base64. Each member of args replaces or adds one default, as
  // {{"locale","en-us"}} does.
  Answer upload(Json args = {}) {
    Json all = {{"appId", "APP1"},
                {"locale", "en-US"},
                {"displayType", "APP_IPHONE_67"},
                {"fileName", "slide-1.png"},
                {"data", base64_encode(image)}};
    for (auto& [key, value] : args.items()) all[key] = value;
    // Goes through the command table with a JSON argument string, the same entry the program uses.
    return run_command("asc_upload_screenshot", all.dump(), AppHandle{});
  }

  std::string image = test_image();
  Routes routes;
  std::optional<fake::CredentialTurn> turn;
  // Declared after routes, so routes exists before the service can call the handler and is
  // destroyed after the service.
  fake::FakeService service{[this](const fake::Received& r) {
    // line() is the method and target, e.g. "GET /v1/apps?limit=200", the same form as the route
    // keys.
    auto it = routes.find(r.line());
    return it != routes.end() ? it->second : fake::Reply{404, R"({"errors":[{"status":"404"}]})"};
  }};
};

// Request lines of the upload sequence in the order the command sends them, spelled like the keys
// in reset_routes.
const std::string kVersions = "GET /v1/apps/APP1/appStoreVersions?limit=10";
const std::string kLocalizations = "GET /v1/appStoreVersions/VER1/appStoreVersionLocalizations?limit=200";
const std::string kSets = "GET /v1/appStoreVersionLocalizations/LOC1/appScreenshotSets?limit=200";
const std::string kCreateSet = "POST /v1/appScreenshotSets";
const std::string kReserve = "POST /v1/appScreenshots";
const std::string kCommit = "PATCH /v1/appScreenshots/SHOT1";

TEST_F(AscPublishing, UploadRunsEveryStepWithTheBodiesTheServiceExpects) {
  // Wall-clock bounds around the call; the token's iat claim must fall between them.
  const std::int64_t before = testing::wall_clock_secs();
  Answer answer = upload();
  const std::int64_t after = testing::wall_clock_secs();
  ASSERT_TRUE(answer.ok) << answer.text;
  // A successful upload answers the JSON text null.
  EXPECT_EQ(answer.text, "null");

  const auto received = service.received();
  // Nine requests: three lookups, set creation (no APP_IPHONE_67 set exists yet), reservation,
  // three parts and the commit.
  ASSERT_EQ(service.lines(), (std::vector<std::string>{kVersions, kLocalizations, kSets, kCreateSet, kReserve,
                                                       "PUT /upload/1", "PUT /upload/2", "POST /upload/3", kCommit}));
  // The new set is tied to LOC1, the en-US localization, not the de-DE one listed first. Members
  // come out in alphabetical order.
  EXPECT_EQ(
      received[3].body,
      R"({"data":{"attributes":{"screenshotDisplayType":"APP_IPHONE_67"},"relationships":{"appStoreVersionLocalization":{"data":{"id":"LOC1","type":"appStoreVersionLocalizations"}}},"type":"appScreenshotSets"}})");
  // fileSize is the raw image size, 10000, not the base64 length. The set id SET-67 is taken from
  // the creation reply.
  EXPECT_EQ(
      received[4].body,
      R"({"data":{"attributes":{"fileName":"slide-1.png","fileSize":10000},"relationships":{"appScreenshotSet":{"data":{"id":"SET-67","type":"appScreenshotSets"}}},"type":"appScreenshots"}})");
  // The commit sends the MD5 hex of the raw image bytes and marks the screenshot uploaded.
  EXPECT_EQ(received[8].body, R"({"data":{"attributes":{"sourceFileChecksum":")" + md5_hex(image) +
                                  R"(","uploaded":true},"id":"SHOT1","type":"appScreenshots"}})");

  // The parts carry the image in order, with only the service's usable headers.
  EXPECT_TRUE(received[5].body + received[6].body + received[7].body == image);
  EXPECT_EQ(received[5].header("Content-Type"), "image/png");
  // A header whose value is a number is dropped rather than converted.
  EXPECT_FALSE(received[5].has("X-Number"));
  // Headers listed for one operation do not carry over to the next part.
  EXPECT_FALSE(received[6].has("Content-Type"));
  // Upload parts go to the operation's url without the API token.
  for (int i : {5, 6, 7}) EXPECT_FALSE(received[i].has("Authorization")) << i;

  // Every API request carries the same token, signed with the stored key.
  const std::string authorization = received[0].header("Authorization");
  ASSERT_TRUE(authorization.starts_with("Bearer "));
  // The same bearer token is reused for every API call of one command, so only one token is made
  // per run.
  for (int i : {0, 1, 2, 3, 4, 8}) EXPECT_EQ(received[i].header("Authorization"), authorization) << i;
  for (int i : {3, 4, 8}) EXPECT_EQ(received[i].header("Content-Type"), "application/json") << i;
  // substr(7) drops the "Bearer " prefix before the signature is checked against the stored key's
  // public half.
  auto jwt = fake::verify_jwt(authorization.substr(7), fake::p256_key());
  EXPECT_TRUE(jwt.signature_valid);
  EXPECT_EQ(jwt.header_text, R"({"typ":"JWT","alg":"ES256","kid":"KID-1"})");
  // A missing iat reads as 0 and fails the lower bound.
  const std::int64_t iat = jwt.claims.value("iat", std::int64_t(0));
  EXPECT_GE(iat, before);
  EXPECT_LE(iat, after);
  // exp is iat plus 1200 seconds. Because claims are compared as text, their order (iss, iat, exp,
  // aud) is also fixed.
  EXPECT_EQ(jwt.claims_text, R"({"iss":"ISS-1","iat":)" + std::to_string(iat) + R"(,"exp":)" +
                                 std::to_string(iat + 1200) + R"(,"aud":"appstoreconnect-v1"})");
}

// Each case changes one route or argument from the defaults and checks the answer text, the exact
// request lines, and the offset and size of every part sent.
TEST_F(AscPublishing, UploadCases) {
  struct Case {
    const char* name;
    std::function<void(AscPublishing&)> arrange;
    Json args;
    std::string answer;  // "null" for success, else the error text
    std::vector<std::string> lines;
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // offset and size of each part sent
  };
  // The three lookups every case shares once the version and locale are found.
  const std::vector<std::string> to_sets = {kVersions, kLocalizations, kSets};
  // Appends tail to head, giving one case's expected request lines.
  auto then = [](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The last two cases show that base64 that fails to decode fails before any request, and that an
  // appId containing "/" is percent-encoded, e.g. "A/../B" becomes "A%2F..%2FB", so it stays one
  // path segment.
  const Case cases[] = {
      {"first version without id",
       [](AscPublishing& t) {
         // The first version has no id, so the command stops instead of moving on to VER2.
         t.routes[kVersions] = {200, R"({"data":[{"type":"appStoreVersions"},{"id":"VER2"}]})"};
       },
       {},
       "No app store version found",
       {kVersions},
       {}},
      {"no versions",
       [](AscPublishing& t) {
         // An empty version list gives the same answer as a version without an id.
         t.routes[kVersions] = {200, R"({"data":[]})"};
       },
       {},
       "No app store version found",
       {kVersions},
       {}},
      {"locale case differs",
       [](AscPublishing&) {},
       {{"locale", "en-us"}},
       "Locale en-us not present in the version",
       {kVersions, kLocalizations},
       {}},
      {"existing set is reused",
       [](AscPublishing& t) {
         // A set of the requested type with an id is reused, so no creation request is sent. Null
         // operations skip the parts.
         t.routes[kSets] = {200,
                            R"({"data":[{"id":"SET-67","attributes":{"screenshotDisplayType":"APP_IPHONE_67"}}]})"};
         // Leaves no parts, so the expected lines go from reservation straight to the commit.
         t.reserve_with(nullptr);
       },
       {},
       "null",
       then(to_sets, {kReserve, kCommit}),
       {}},
      {"matching set without id is created",
       [](AscPublishing& t) {
         // A matching set that lacks an id counts as absent, and a new one is created.
         t.routes[kSets] = {200, R"({"data":[{"attributes":{"screenshotDisplayType":"APP_IPHONE_67"}}]})"};
         t.reserve_with(nullptr);
       },
       {},
       "null",
       then(to_sets, {kCreateSet, kReserve, kCommit}),
       {}},
      {"set creation with an empty body",
       [](AscPublishing& t) {
         // A 201 with an empty body still fails, because no set id can be read from it.
         t.routes[kCreateSet] = {201, ""};
       },
       {},
       "failed to create screenshot set",
       then(to_sets, {kCreateSet}),
       {}},
      {"reservation without operations",
       [](AscPublishing& t) { t.reserve_with(nullptr); },
       {},
       "null",
       then(to_sets, {kCreateSet, kReserve, kCommit}),
       {}},
      {"reservation without id",
       [](AscPublishing& t) {
         // Without a screenshot id nothing is uploaded and no commit follows.
         t.routes[kReserve] = {201, R"({"data":{}})"};
       },
       {},
       "no screenshot id",
       then(to_sets, {kCreateSet, kReserve}),
       {}},
      {"part refused",
       [](AscPublishing& t) {
         // A refused part stops the upload after that part. The answer quotes the status line, not
         // the XML body.
         t.routes["PUT /upload/2"] = {403, "<Error>AccessDenied</Error>"};
       },
       {},
       "screenshot chunk upload failed: 403 Forbidden",
       then(to_sets, {kCreateSet, kReserve, "PUT /upload/1", "PUT /upload/2"}),
       {{0, 4000}, {4000, 4000}}},
      {"operation without url",
       [](AscPublishing& t) {
         // The first operation has no method, offset or length, so it is a PUT of the whole image,
         // 0 to 10000. The second has no url and fails after the first part has already gone.
         t.reserve_with(Json::array({t.operation({{"url", "/upload/1"}}), Json{{"method", "PUT"}}}));
       },
       {},
       "upload op missing url",
       then(to_sets, {kCreateSet, kReserve, "PUT /upload/1"}),
       {{0, 10000}}},
      {"operation that is not an object",
       [](AscPublishing& t) { t.reserve_with(Json::array({"PUT"})); },
       {},
       "upload op missing url",
       then(to_sets, {kCreateSet, kReserve}),
       {}},
      {"length past the end is cut, odd offsets count as 0",
       [](AscPublishing& t) {
         // Offset 9000 with length 5000 is cut to the 1000 bytes left. Offsets of -5 and 1.5 both
         // read as 0, with lengths 10 and 3. Offset 10000, exactly the image size, with no length
         // sends an empty part, and the commit still follows.
         t.reserve_with(Json::array({t.operation({{"url", "/upload/1"}, {"offset", 9000}, {"length", 5000}}),
                                     t.operation({{"url", "/upload/2"}, {"offset", -5}, {"length", 10}}),
                                     t.operation({{"url", "/upload/1"}, {"offset", 1.5}, {"length", 3}}),
                                     t.operation({{"url", "/upload/2"}, {"offset", 10000}})}));
       },
       {},
       "null",
       then(to_sets,
            {kCreateSet, kReserve, "PUT /upload/1", "PUT /upload/2", "PUT /upload/1", "PUT /upload/2", kCommit}),
       {{9000, 1000}, {0, 10}, {0, 3}, {0, 0}}},  // the last part is empty
      {"offset past the end",
       [](AscPublishing& t) {
         // 10001 is one byte past a 10000-byte image, so the upload fails before any part is sent.
         t.reserve_with(Json::array({t.operation({{"url", "/upload/1"}, {"offset", 10001}})}));
       },
       {},
       "upload op offset 10001 is past the end of the image (10000 bytes)",
       then(to_sets, {kCreateSet, kReserve}),
       {}},
      {"unauthorized",
       [](AscPublishing& t) {
         // A failing status ends the command at the first lookup. The answer joins the status line
         // and the reply body.
         t.routes[kVersions] = {401, R"({"errors":[{"status":"401","code":"NOT_AUTHORIZED"}]})"};
       },
       {},
       R"(App Store Connect 401 Unauthorized: {"errors":[{"status":"401","code":"NOT_AUTHORIZED"}]})",
       {kVersions},
       {}},
      {"commit refused",
       [](AscPublishing& t) {
         // A refused commit fails the command even though all three parts went out.
         t.routes[kCommit] = {409, "conflict"};
       },
       {},
       "App Store Connect 409 Conflict: conflict",
       then(to_sets, {kCreateSet, kReserve, "PUT /upload/1", "PUT /upload/2", "POST /upload/3", kCommit}),
       {{0, 4000}, {4000, 4000}, {8000, 2000}}},
      {"reply that is not JSON",
       [](AscPublishing& t) {
         // A reply that is not JSON fails with the JSON reader's own error text.
         t.routes[kVersions] = {200, "<html>"};
       },
       {},
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid "
       "literal; last read: '<'",
       {kVersions},
       {}},
      {"data that is not base64",
       [](AscPublishing&) {},
       {{"data", "Zm9v!A=="}},
       "Invalid symbol 33, offset 4.",
       {},
       {}},
      {"ids are one path segment",
       [](AscPublishing&) {},
       {{"appId", "A/../B"}},
       R"(App Store Connect 404 Not Found: {"errors":[{"status":"404"}]})",
       {"GET /v1/apps/A%2F..%2FB/appStoreVersions?limit=10"},
       {}},
  };
  // The fixture is shared by all cases, so each case resets the routes and measures only its own
  // requests.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_routes();
    c.arrange(*this);
    // The fake keeps every request across cases, so this index marks where the current case's
    // requests begin.
    const std::size_t first = service.received().size();
    Answer answer = upload(c.args);
    EXPECT_EQ(answer.ok, c.answer == "null");
    EXPECT_EQ(answer.text, c.answer);
    const auto all = service.received();
    std::vector<std::string> lines;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (std::size_t i = first; i < all.size(); ++i) {
      lines.push_back(all[i].line());
      if (!all[i].target.starts_with("/upload/")) continue;
      EXPECT_FALSE(all[i].has("Authorization"));
      // An empty body maps to offset 0, since find would match anywhere. A body not found in the
      // image gets 99999, which no expected part uses.
      const std::size_t offset = all[i].body.empty() ? 0 : image.find(all[i].body);
      parts.emplace_back(offset == std::string::npos ? 99999 : offset, all[i].body.size());
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(parts, c.parts);
  }
}

// Every malformed credential fails both commands with the same text and sends nothing.
TEST_F(AscPublishing, CredentialFailuresComeBeforeAnyRequest) {
  // "[]" is not an object and reads as a missing issuerId. A non-string issuerId or p8 also counts
  // as missing. The PEM cases separate a non-PEM text, an RSA key, a traditional EC PEM and a
  // P-384 key.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "missing issuerId"},
      {R"({"issuerId":"I"})", "missing keyId"},
      {R"({"issuerId":"I","keyId":"K","p8":5})", "missing p8"},
      {R"({"issuerId":7,"keyId":"K","p8":"x"})", "missing issuerId"},
      {R"({"issuerId":"I","keyId":"K","p8":"not a key"})", "bad .p8 key: the text is not a PEM block"},
      {Json{{"issuerId", "I"}, {"keyId", "K"}, {"p8", fake::rsa_key().pkcs8_pem}}.dump(),
       "bad .p8 key: the key is not an elliptic-curve key"},
      {Json{{"issuerId", "I"}, {"keyId", "K"}, {"p8", fake::p256_key().traditional_pem}}.dump(),
       "bad .p8 key: the PEM block is EC PRIVATE KEY, not a PKCS#8 PRIVATE KEY"},
      {Json{{"issuerId", "I"}, {"keyId", "K"}, {"p8", fake::p384_key().pkcs8_pem}}.dump(),
       "ES256 needs a key on the P-256 curve"},
      // The reader's text keeps its position but never quotes the key.
      {R"({"issuerId":"I","keyId":"K","p8":"MIGHAgEAMBMG\x"})",
       "[json.exception.parse_error.101] parse error at line 1, column 48: syntax error while parsing value - "
       "invalid string: forbidden character after backslash"},
  };
  // store replaces the credential each turn, so every case starts from its own stored text.
  for (const auto& [stored, error] : cases) {
    store(stored);
    for (const char* command : {"asc_list_apps", "asc_upload_screenshot"}) {
      // The upload goes through upload() so that every argument is valid and only the credential
      // can fail.
      Answer answer = std::string(command) == "asc_list_apps" ? run_command(command, "{}", AppHandle{}) : upload();
      EXPECT_FALSE(answer.ok) << stored;
      EXPECT_EQ(answer.text, error) << stored;
    }
  }
  // With no stored credential, both commands give one fixed answer.
  fake::forget_credential("asc");
  EXPECT_EQ(run_command("asc_list_apps", "{}", AppHandle{}).text, "No App Store Connect credentials");
  EXPECT_EQ(upload().text, "No App Store Connect credentials");
  // None of the credential cases reached the fake service.
  EXPECT_TRUE(service.received().empty());
}

// Checks how asc_list_apps turns the first page of the app list into id, name and bundle_id
// records.
TEST_F(AscPublishing, ListAppsMapsTheFirstPage) {
  struct Case {
    std::string reply;
    int status;
    bool ok;
    std::string answer;
  };
  // Missing attributes, or a non-string name, come out as empty strings, and the sku is dropped. A
  // data member that is not an array, a reply without data, or an empty body all give []. Error
  // statuses quote the status line and body, and an unknown code gets a placeholder reason.
  const Case cases[] = {
      {R"({"data":[{"id":"1","attributes":{"name":"Tavro","bundleId":"com.dunmo.tavro","sku":"x"}},{"id":"2"},)"
       R"({"id":"3","attributes":{"name":5,"bundleId":"b"}}],"links":{"next":"https://x/next"}})",
       200, true,
       R"([{"id":"1","name":"Tavro","bundle_id":"com.dunmo.tavro"},{"id":"2","name":"","bundle_id":""},{"id":"3","name":"","bundle_id":"b"}])"},
      {R"({"data":{"id":"1"}})", 200, true, "[]"},
      {R"({"meta":{}})", 200, true, "[]"},
      {"", 200, true, "[]"},
      {R"({"errors":[{"status":"401","title":"Authentication credentials are missing or invalid."}]})", 401, false,
       R"(App Store Connect 401 Unauthorized: {"errors":[{"status":"401","title":"Authentication credentials are missing or invalid."}]})"},
      {"teapot", 499, false, "App Store Connect 499 <unknown status code>: teapot"},
  };
  // Each case overwrites the same route, so each run sends exactly one request.
  for (const auto& c : cases) {
    routes["GET /v1/apps?limit=200"] = {c.status, c.reply};
    Answer answer = run_command("asc_list_apps", "{}", AppHandle{});
    EXPECT_EQ(answer.ok, c.ok) << c.reply;
    EXPECT_EQ(answer.text, c.answer);
  }
  const auto received = service.received();
  // One request per case, so the links.next url of the first reply is never followed.
  ASSERT_EQ(received.size(), std::size(cases));
  EXPECT_EQ(received[0].line(), "GET /v1/apps?limit=200");
  // The list command signs its token with the same stored key as the upload.
  EXPECT_TRUE(fake::verify_jwt(received[0].header("Authorization").substr(7), fake::p256_key()).signature_valid);
}

// Runs commands through dispatch_command on a real WorkerPool, the way the program does.
TEST_F(AscPublishing, RunsAsAWorkerTaskAndAnswersFromIt) {
  routes["GET /v1/apps?limit=200"] = {200, R"({"data":[{"id":"1","attributes":{"name":"A","bundleId":"a"}}]})"};
  WorkerPool pool(2, 2);
  auto run = [&](std::string name, std::string args) {
    std::promise<Answer> answered;
    Call call{std::move(name), std::move(args), [&](Answer a) { answered.set_value(std::move(a)); }};
    // dispatch_command must accept the call; the answer arrives later through the call's callback
    // on a pool thread.
    EXPECT_TRUE(dispatch_command(call, AppHandle{}, [&](std::function<void()> task) { pool.spawn(std::move(task)); }));
    // Blocks until the callback runs, so the promise and the call it captures outlive the task.
    return answered.get_future().get();
  };
  EXPECT_EQ(run("asc_list_apps", "{}").text, R"([{"id":"1","name":"A","bundle_id":"a"}])");
  // A missing required key is refused with a text naming the key and the command.
  Answer missing = run("asc_upload_screenshot", R"({"appId":"A"})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text,
            "invalid args `locale` for command `asc_upload_screenshot`: command asc_upload_screenshot missing required "
            "key locale");
}

TEST_F(AscPublishing, AnEndlessListOfAppsEndsAtTheReplyLimit) {
  // The test expects the 65536-byte body of spaces to exceed kJsonReplyBytes.
  routes["GET /v1/apps?limit=200"] = {200, std::string(64 << 10, ' '), "application/json", false, true};
  Answer answer = run_command("asc_list_apps", "{}", AppHandle{});
  EXPECT_FALSE(answer.ok);
  // The answer names the method and the full url of the request that was cut off.
  EXPECT_EQ(answer.text, "GET " + service.url("/v1/apps") + ": the reply is larger than " +
                             std::to_string(kJsonReplyBytes) + " bytes");
}

// Calls stalled on a service that trickles hold their own workers: a call
// made meanwhile is answered, as the program's pool runs them.
TEST_F(AscPublishing, StalledCallsDoNotStarveTheOthers) {
  // The route the healthy call is answered from once the base URL points back to the normal fake.
  routes["GET /v1/apps?limit=200"] = {200, R"({"data":[]})"};
  WorkerPool pool(4, 32);
  const Spawn spawn = [&](std::function<void()> task) { pool.spawn(std::move(task)); };
  auto call = [&](std::promise<Answer>& answered) {
    Call call{"asc_list_apps", std::string("{}"), [&](Answer a) { answered.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatch_command(call, AppHandle{}, spawn));
  };
  // Four calls are stalled before the healthy one is made.
  constexpr std::size_t kStalled = 4;
  std::array<std::promise<Answer>, kStalled> stalled;
  {
    // Every reply is "[", never a complete JSON document, so no stalled call can succeed.
    fake::FakeService trickling([](const fake::Received&) {
      return fake::Reply{200, "[", "application/json", false, true, std::chrono::milliseconds(200)};
    });
    ::setenv("TAVRO_ASC_BASE_URL", trickling.url("/v1").c_str(), 1);
    // All four are dispatched against the trickling service. The loop after this waits until all
    // four requests have arrived before the variable is pointed back at the normal fake, so none
    // of them reaches it.
    for (auto& answered : stalled) call(answered);
    while (trickling.received().size() < kStalled) std::this_thread::yield();
    ::setenv("TAVRO_ASC_BASE_URL", service.url("/v1").c_str(), 1);

    // The healthy call is made while the four stalled ones are still in progress.
    std::promise<Answer> healthy;
    call(healthy);
    auto answer = healthy.get_future();
    // Sixty seconds bounds the wait. An answer that is not ready by then means the healthy call
    // waited behind the stalled ones.
    if (answer.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
      EXPECT_EQ(answer.get().text, "[]");
    } else {
      // Records a failure without blocking, so the scope can still end and the trickling service
      // be destroyed.
      ADD_FAILURE() << "the healthy call waited behind the stalled ones";
    }
  }
  // The trickling service has gone: the stalled calls end with its error.
  for (auto& answered : stalled) EXPECT_FALSE(answered.get_future().get().ok);
}

}  // namespace
}  // namespace tavro
