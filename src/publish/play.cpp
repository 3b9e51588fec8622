/*
 * Talks to Google Play: it signs in with the stored service-account key and replaces the
 * screenshots of one store listing. Sign-in signs an RS256 assertion with the account's private
 * key and trades it at the token address for an access token, using its own client with a capped
 * reply size. The upload opens an edit, clears the listing's image type, posts each image and then
 * commits the edit. Any failed step after the edit is created returns at once, without the commit
 * request.
 */
#include "publish/play.hpp"

#include "base/base64.hpp"
#include "base/http_client.hpp"
#include "base/json_read.hpp"
#include "base/jwt.hpp"
#include "base/remote_addresses.hpp"
#include "storage/credential_vault.hpp"

namespace tavro {
namespace {

// The assertion is valid for 3600 seconds, one hour, from its issue time.
constexpr std::int64_t kAssertionLifetimeSecs = 3600;

// Trust overrides are applied for both the token address and the publisher address, because
// sign-in and upload use the same helper.
HttpClient play_client(HttpClientOptions options = {}) {
  HttpClient client(std::move(options));
  trust_override(client, google_token_address());
  trust_override(client, play_base_address());
  return client;
}

Result<std::string> read_play_credential() {
  auto stored = read_credential("play");
  if (!stored) return std::unexpected(stored.error());
  // A storage error passes through; an absent credential gets its own message.
  if (!*stored) return fail("No Google Play credentials");
  return std::move(**stored);
}

struct PlayKey {
  std::string client_email;
  std::string private_key;
  std::string token_uri;
};

Result<PlayKey> read_play_key(std::string_view text) {
  auto parsed = parse_secret_json(text);
  if (!parsed) return std::unexpected(parsed.error());
  auto client_email = json_string_member(*parsed, "client_email");
  if (!client_email) return fail("missing client_email");
  auto private_key = json_string_member(*parsed, "private_key");
  if (!private_key) return fail("missing private_key");
  auto token_uri = json_string_member(*parsed, "token_uri");
  // token_uri is optional in the key file. Without it the built-in token address is used, and that
  // address is also the assertion's audience.
  return PlayKey{*client_email, *private_key, token_uri ? *token_uri : google_token_address().url};
}

Result<std::string> play_access_token(const PlayKey& key) {
  const std::int64_t now = unix_now_secs();
  if (now < 0) return fail("the system clock is set before 1970");
  const Json claims = {{"iss", key.client_email},
                       {"scope", kAndroidPublisherScope},
                       {"aud", key.token_uri},
                       {"iat", now},
                       {"exp", now + kAssertionLifetimeSecs}};
  const Json header = {{"typ", "JWT"}, {"alg", "RS256"}};
  auto signing_key = load_rsa_key(key.private_key);
  if (!signing_key) return fail("bad service account key: " + signing_key.error().message);
  auto assertion = encode_jwt(header, claims, *signing_key);
  if (!assertion) return std::unexpected(assertion.error());

  const std::string form = form_urlencode(
      {{"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"}, {"assertion", std::move(*assertion)}});
  // The token reply is capped at kSmallReplyBytes and parsed as secret JSON because it holds the
  // access token.
  HttpClient client = play_client({.max_reply_bytes = kSmallReplyBytes});
  auto reply = client.send({"POST", key.token_uri, {{"Content-Type", "application/x-www-form-urlencoded"}}, form});
  if (!reply) return std::unexpected(reply.error());
  if (reply->body_error) return fail(*reply->body_error);
  if (!reply->ok()) return fail("Google OAuth " + reply->status_line() + ": " + reply->text());
  auto parsed = parse_secret_json(reply->body);
  if (!parsed) return std::unexpected(parsed.error());
  auto token = json_string_member(*parsed, "access_token");
  if (!token) return fail("no access_token");
  return *token;
}

// An unparsable reply and a reply without a string id both give no edit id.
std::optional<std::string> play_edit_id(const std::optional<JsonValue>& reply) {
  if (!reply) return std::nullopt;
  return json_string_member(*reply, "id");
}

// The reply text of a failed request; empty when the body could not be read.
std::string failure_text(const HttpResponse& reply) { return reply.body_error ? std::string() : reply.text(); }

struct SignedIn {
  PlayKey key;
  std::string access_token;
};

// The stored key and a fresh access token for it.
Result<SignedIn> play_sign_in() {
  auto stored = read_play_credential();
  if (!stored) return std::unexpected(stored.error());
  auto key = read_play_key(*stored);
  if (!key) return std::unexpected(key.error());
  auto token = play_access_token(*key);
  if (!token) return std::unexpected(token.error());
  return SignedIn{std::move(*key), std::move(*token)};
}

}  // namespace

// Validates by doing a full sign-in, so a bad key or a refused token exchange fails here. On
// success it returns the account's email.
Result<std::string> play_validate() {
  auto signed_in = play_sign_in();
  if (!signed_in) return std::unexpected(signed_in.error());
  return signed_in->key.client_email;
}

Result<void> play_upload_screenshots(std::string package_name, std::string language, std::string image_type,
                                     std::vector<std::string> images) {
  auto signed_in = play_sign_in();
  if (!signed_in) return std::unexpected(signed_in.error());

  // A separate client with default options serves the edit, unlike the capped one used for the
  // token.
  HttpClient client = play_client();
  const std::string host = play_base_address().url;
  const std::string package = percent_encode_segment(package_name);
  const std::string base = host + "/androidpublisher/v3/applications/" + package;
  const HttpHeader authorization{"Authorization", "Bearer " + signed_in->access_token};

  // The edit is created with an empty JSON object as its body; its id goes into every later path.
  auto created = client.send({"POST", base + "/edits", {authorization, {"Content-Type", "application/json"}}, "{}"});
  if (!created) return std::unexpected(created.error());
  if (created->body_error) return fail(*created->body_error);
  if (!created->ok()) return fail("Google Play create edit " + created->status_line() + ": " + created->text());
  auto parsed = parse_json(created->body);
  auto edit_id = play_edit_id(parsed ? std::optional<JsonValue>(std::move(*parsed)) : std::nullopt);
  if (!edit_id) return fail("no edit id");
  const std::string edit = percent_encode_segment(*edit_id);
  const std::string listing =
      "/listings/" + percent_encode_segment(language) + "/" + percent_encode_segment(image_type);

  // Clearing the type first makes the upload a replacement; whether it worked
  // shows in the commit, so its outcome is not looked at.
  (void)client.send({"DELETE", base + "/edits/" + edit + listing, {authorization}, std::nullopt});

  // Uploads use the separate /upload path with uploadType=media, carrying the raw decoded bytes as
  // the body.
  const std::string upload_url =
      host + "/upload/androidpublisher/v3/applications/" + package + "/edits/" + edit + listing + "?uploadType=media";
  // Images go up in the order given. Each base64 text is freed right after decoding, and every
  // image is sent as image/png whatever its bytes are.
  for (auto& encoded : images) {
    // One decoded image at a time besides the texts of the argument.
    auto image = base64_decode_text(encoded);
    if (!image) return std::unexpected(image.error());
    std::string().swap(encoded);
    auto uploaded = client.send({"POST", upload_url, {authorization, {"Content-Type", "image/png"}}, *image});
    if (!uploaded) return std::unexpected(uploaded.error());
    if (!uploaded->ok()) return fail("Play image upload " + uploaded->status_line() + ": " + failure_text(*uploaded));
  }

  // The commit is reached only after every image was accepted.
  auto committed = client.send({"POST", base + "/edits/" + edit + ":commit", {authorization}, std::nullopt});
  if (!committed) return std::unexpected(committed.error());
  if (!committed->ok()) return fail("Play commit " + committed->status_line() + ": " + failure_text(*committed));
  return {};
}

}  // namespace tavro
