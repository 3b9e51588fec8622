// Google Play commands against fakes of the OAuth token endpoint and the
// Android Publisher interface on 127.0.0.1, with the service-account key in
// the session's real keyring.
#include "publish/play.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "base/base64.hpp"
#include "commands/command_table.hpp"
#include "fake_service.hpp"
#include "session_credential.hpp"
#include "test_keys.hpp"

namespace tavro {
namespace {

namespace fake = tavro::testing;

// The service account's client_email, which validate returns and which becomes the JWT issuer.
const std::string kEmail = "uploader@tavro-test.iam.gserviceaccount.com";
const std::string kApp = "/androidpublisher/v3/applications/com.example.app";
// Request lines as Received::line() gives them, method then path. EDIT1 is the id the create route
// answers with.
const std::string kCreate = "POST " + kApp + "/edits";
const std::string kDelete = "DELETE " + kApp + "/edits/EDIT1/listings/en-US/phoneScreenshots";
const std::string kUpload = "POST /upload" + kApp + "/edits/EDIT1/listings/en-US/phoneScreenshots?uploadType=media";
const std::string kCommit = "POST " + kApp + "/edits/EDIT1:commit";

// Each test stores a service-account key as the "play" credential and points the token and Play
// base URLs at the fake service. The fake answers from routes by exact request line, and any other
// line gets a 404 JSON body.
class PlayPublishing : public ::testing::Test {
 public:
  void SetUp() override {
    TAVRO_REQUIRE_TEST_SESSION();
    // UploadCases calls SetUp again for each case. This check keeps the CredentialTurn from the
    // first call instead of replacing it.
    if (!turn) turn.emplace("play");
    ::setenv("TAVRO_GOOGLE_TOKEN_URL", service.url("/token").c_str(), 1);
    ::setenv("TAVRO_PLAY_BASE_URL", service.url().c_str(), 1);
    // Stores the unchanged key, which also undoes any key change a previous case made.
    store_key({});
    // Reassigning routes on every SetUp undoes whatever a previous case's arrange changed.
    routes = {
        {"POST /token", {200, R"({"access_token":"ya29.TOKEN","expires_in":3599,"token_type":"Bearer"})"}},
        {kCreate, {200, R"({"id":"EDIT1","expiryTimeSeconds":"1700003600"})"}},
        {kDelete, {200, R"({"deleted":[]})"}},
        {kUpload, {200, R"({"image":{"id":"img"}})"}},
        {kCommit, {200, R"({"id":"EDIT1"})"}},
    };
  }
  void TearDown() override {
    ::unsetenv("TAVRO_GOOGLE_TOKEN_URL");
    ::unsetenv("TAVRO_PLAY_BASE_URL");
    if (fake::in_throwaway_session()) fake::forget_credential("play");
  }

  // A service-account key file as Google hands it out, with changes.
  void store_key(Json changes) {
    Json key = {{"type", "service_account"},
                {"project_id", "tavro-test"},
                {"private_key_id", "abc"},
                {"private_key", fake::rsa_key().pkcs8_pem},
                {"client_email", kEmail}};
    // changes starts from the full key each call, so changes from earlier calls never accumulate.
    for (auto& [name, value] : changes.items()) {
      if (value.is_null())
        key.erase(name);
      else
        key[name] = value;
    }
    fake::store_credential("play", key.dump(2));
  }

  // A field in args replaces the default of the same name, as UploadCases does for packageName,
  // language and imageType.
  Answer upload(std::vector<std::string> images, Json args = {}) {
    Json all = {{"packageName", "com.example.app"},
                {"language", "en-US"},
                {"imageType", "phoneScreenshots"},
                {"images", images}};
    for (auto& [key, value] : args.items()) all[key] = value;
    return run_command("play_upload_screenshots", all.dump(), AppHandle{});
  }

  std::map<std::string, fake::Reply> routes;
  std::optional<fake::CredentialTurn> turn;
  // The handler captures this and looks up routes when a request arrives, so route changes made
  // after construction take effect.
  fake::FakeService service{[this](const fake::Received& r) {
    auto it = routes.find(r.line());
    return it != routes.end() ? it->second : fake::Reply{404, R"({"error":{"code":404}})"};
  }};
};

TEST_F(PlayPublishing, ValidateExchangesASignedAssertionForAToken) {
  // The wall-clock readings around the command bound the JWT's iat claim.
  const std::int64_t before = testing::wall_clock_secs();
  Answer answer = run_command("play_validate", "{}", AppHandle{});
  const std::int64_t after = testing::wall_clock_secs();
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "\"" + kEmail + "\"");

  const auto received = service.received();
  // Validation sends only the token request and no Play API call.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].line(), "POST /token");
  EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The token request is authorised by the signed assertion alone, with no Authorization header.
  EXPECT_FALSE(received[0].has("Authorization"));
  // The form body is the jwt-bearer grant type, percent-encoded, followed by the assertion.
  const std::string prefix = "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=";
  ASSERT_TRUE(received[0].body.starts_with(prefix)) << received[0].body;
  auto jwt = fake::verify_jwt(received[0].body.substr(prefix.size()), fake::rsa_key());
  EXPECT_TRUE(jwt.signature_valid);
  EXPECT_EQ(jwt.header_text, R"({"typ":"JWT","alg":"RS256"})");
  const std::int64_t iat = jwt.claims.value("iat", std::int64_t(0));
  EXPECT_GE(iat, before);
  EXPECT_LE(iat, after);
  // The claims are compared as text, so the key order iss, scope, aud, iat, exp matters. exp is
  // iat + 3600, and aud is the token URL.
  EXPECT_EQ(jwt.claims_text, R"({"iss":")" + kEmail +
                                 R"(","scope":"https://www.googleapis.com/auth/androidpublisher","aud":")" +
                                 service.url("/token") + R"(","iat":)" + std::to_string(iat) + R"(,"exp":)" +
                                 std::to_string(iat + 3600) + "}");
}

TEST_F(PlayPublishing, TheKeysTokenEndpointIsUsedAndIsTheAudience) {
  // The key's token_uri is used even though SetUp set TAVRO_GOOGLE_TOKEN_URL to /token.
  store_key({{"token_uri", service.url("/custom-token")}});
  // The custom endpoint answers with the same good token reply.
  routes["POST /custom-token"] = routes["POST /token"];
  Answer answer = run_command("play_validate", "{}", AppHandle{});
  ASSERT_TRUE(answer.ok) << answer.text;
  const auto received = service.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].line(), "POST /custom-token");
  const std::string body = received[0].body;
  // 10 is the length of "assertion=".
  auto jwt = fake::verify_jwt(body.substr(body.find("assertion=") + 10), fake::rsa_key());
  EXPECT_EQ(jwt.claims.value("aud", ""), service.url("/custom-token"));
}

// Each case runs both commands and both must fail with the same text. A token problem costs one
// token request per command, two in all. A key problem is found before any request is sent.
TEST_F(PlayPublishing, KeyAndTokenFailures) {
  struct Case {
    const char* name;
    Json key_changes;
    fake::Reply token_reply;
    std::string error;
    bool token_requested;
  };
  // A successful reply that carries only access_token.
  const fake::Reply good = {200, R"({"access_token":"ya29.TOKEN"})"};
  const Case cases[] = {
      {"token refused",
       {},
       {400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"},
       R"(Google OAuth 400 Bad Request: {"error":"invalid_grant","error_description":"Invalid JWT Signature."})",
       true},
      {"no access_token", {}, {200, R"({"token_type":"Bearer"})"}, "no access_token", true},
      {"access_token not a text", {}, {200, R"({"access_token":5})"}, "no access_token", true},
      {"token reply not JSON",
       {},
       {200, "ok"},
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid "
       "literal",
       true},
      {"no client_email", {{"client_email", nullptr}}, good, "missing client_email", false},
      {"client_email not a text", {{"client_email", 5}}, good, "missing client_email", false},
      {"no private_key", {{"private_key", nullptr}}, good, "missing private_key", false},
      {"elliptic-curve key",
       {{"private_key", fake::p256_key().pkcs8_pem}},
       good,
       "bad service account key: the key is not an RSA key",
       false},
      {"not PEM", {{"private_key", "MIIE"}}, good, "bad service account key: the text is not a PEM block", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_key(c.key_changes);
    routes["POST /token"] = c.token_reply;
    const std::size_t before = service.received().size();
    for (const char* command : {"play_validate", "play_upload_screenshots"}) {
      Answer answer = std::string(command) == "play_validate" ? run_command(command, "{}", AppHandle{})
                                                              : upload({base64_encode(std::string_view("png"))});
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.text, c.error);
    }
    EXPECT_EQ(service.received().size() - before, c.token_requested ? 2u : 0u);
  }

  // A stored key that is a JSON array, not an object, is reported as missing client_email.
  fake::store_credential("play", "[]");
  EXPECT_EQ(run_command("play_validate", "{}", AppHandle{}).text, "missing client_email");
  fake::forget_credential("play");
  const std::size_t before = service.received().size();
  // With no credential stored, both commands answer the same text and send nothing to the fake
  // service.
  EXPECT_EQ(run_command("play_validate", "{}", AppHandle{}).text, "No Google Play credentials");
  EXPECT_EQ(upload({}).text, "No Google Play credentials");
  EXPECT_EQ(service.received().size(), before);
}

TEST_F(PlayPublishing, UploadReplacesTheTypesImagesInOneEdit) {
  // The second image contains a NUL byte, so its length of 12 is given explicitly. The upload
  // bodies must match byte for byte.
  const std::vector<std::string> images = {"\x89PNG first", std::string("\x89PNG\0second", 12), "\x89PNG third"};
  std::vector<std::string> encoded;
  for (const auto& image : images) encoded.push_back(base64_encode(image));
  Answer answer = upload(encoded);
  ASSERT_TRUE(answer.ok) << answer.text;
  // Success answers with the JSON text null.
  EXPECT_EQ(answer.text, "null");

  const auto received = service.received();
  EXPECT_EQ(service.lines(),
            (std::vector<std::string>{"POST /token", kCreate, kDelete, kUpload, kUpload, kUpload, kCommit}));
  ASSERT_EQ(received.size(), 7u);
  // Index 0 is the token request, which carries no bearer token.
  for (std::size_t i = 1; i < received.size(); ++i) {
    EXPECT_EQ(received[i].header("Authorization"), "Bearer ya29.TOKEN") << i;
  }
  // The edit is created with an empty JSON object, while delete and commit send empty bodies and
  // commit sends no Content-Type.
  EXPECT_EQ(received[1].body, "{}");
  EXPECT_EQ(received[1].header("Content-Type"), "application/json");
  EXPECT_EQ(received[2].body, "");
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(received[3 + i].header("Content-Type"), "image/png");
    EXPECT_TRUE(received[3 + i].body == images[i]) << i;
  }
  EXPECT_EQ(received[6].body, "");
  EXPECT_FALSE(received[6].has("Content-Type"));
}

// Each case reruns SetUp to restore the key and routes, then arrange changes routes. Only the
// lines after the case's own token request are compared. answer.ok must be true exactly when the
// expected answer is "null".
TEST_F(PlayPublishing, UploadCases) {
  struct Case {
    const char* name;
    std::function<void(PlayPublishing&)> arrange;
    std::vector<std::string> images;
    Json args;
    std::string answer;
    std::vector<std::string> lines;  // after the token request
  };
  // A four-byte image in base64, small enough that the fake's answer decides the outcome.
  const std::string one = base64_encode(std::string_view("\x89PNG"));
  const Case cases[] = {
      {"no images still clears and commits", [](PlayPublishing&) {}, {}, {}, "null", {kCreate, kDelete, kCommit}},
      {"a refused delete does not stop the upload",
       [](PlayPublishing& t) {
         // The delete's 404 is ignored and the upload and commit still go ahead.
         t.routes[kDelete] = {404, "no listing"};
       },
       {one},
       {},
       "null",
       {kCreate, kDelete, kUpload, kCommit}},
      {"third image not base64: no commit",
       [](PlayPublishing&) {},
       {one, one, "Zm9v!A=="},
       {},
       "Invalid symbol 33, offset 4.",
       {kCreate, kDelete, kUpload, kUpload}},
      {"edit creation refused",
       [](PlayPublishing& t) {
         t.routes[kCreate] = {403, R"({"error":{"code":403}})"};
       },
       {one},
       {},
       R"(Google Play create edit 403 Forbidden: {"error":{"code":403}})",
       {kCreate}},
      {"edit without id",
       [](PlayPublishing& t) {
         // A create reply without id, and one that is not JSON, both give "no edit id". This
         // differs from the token reply, whose parse error is passed through.
         t.routes[kCreate] = {200, R"({"expiryTimeSeconds":"1"})"};
       },
       {one},
       {},
       "no edit id",
       {kCreate}},
      {"edit reply not JSON",
       [](PlayPublishing& t) {
         t.routes[kCreate] = {200, "EDIT1"};
       },
       {one},
       {},
       "no edit id",
       {kCreate}},
      {"image refused: no commit",
       [](PlayPublishing& t) {
         // The first refused image stops the run, so the second is not sent and there is no
         // commit.
         t.routes[kUpload] = {400, "image too small"};
       },
       {one, one},
       {},
       "Play image upload 400 Bad Request: image too small",
       {kCreate, kDelete, kUpload}},
      {"commit refused",
       [](PlayPublishing& t) {
         t.routes[kCommit] = {500, "backend error"};
       },
       {one},
       {},
       "Play commit 500 Internal Server Error: backend error",
       {kCreate, kDelete, kUpload, kCommit}},
      {"values are one path segment each",
       [](PlayPublishing& t) {
         // Only the create is routed. The delete falls to the default 404 and is ignored, and the
         // unrouted commit's 404 becomes the answer.
         t.routes["POST /androidpublisher/v3/applications/com.example.app%2F..%2Fother/edits"] = {200,
                                                                                                  R"({"id":"E/1"})"};
       },
       {},
       {{"packageName", "com.example.app/../other"}, {"language", "en US"}, {"imageType", ".."}},
       "Play commit 404 Not Found: {\"error\":{\"code\":404}}",
       {"POST /androidpublisher/v3/applications/com.example.app%2F..%2Fother/edits",
        "DELETE /androidpublisher/v3/applications/com.example.app%2F..%2Fother/edits/E%2F1/listings/en%20US/%2E%2E",
        "POST /androidpublisher/v3/applications/com.example.app%2F..%2Fother/edits/E%2F1:commit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange(*this);
    // The fake service keeps requests from all earlier cases, so first marks where this case's
    // requests begin.
    const std::size_t first = service.received().size();
    Answer answer = upload(c.images, c.args);
    EXPECT_EQ(answer.ok, c.answer == "null");
    EXPECT_EQ(answer.text, c.answer);
    auto lines = service.lines();
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(first));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "POST /token");
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace tavro
