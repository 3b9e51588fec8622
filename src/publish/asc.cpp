/*
 * Talks to the App Store Connect REST interface to list apps and upload one screenshot. Each
 * public call first signs a short-lived ES256 token from the stored "asc" credential, then makes
 * one HTTP client that all of its requests share. The upload walks the service's resources in
 * order: the app's first listed version, the localization for the locale, and the screenshot set
 * for the display type, which is created when absent. It then reserves a screenshot, sends its
 * parts, and sends a PATCH that marks it uploaded with an MD5 checksum. Any failed step returns
 * its error at once, and later steps do not run.
 */
#include "publish/asc.hpp"

#include <algorithm>
#include <limits>

#include "base/base64.hpp"
#include "base/http_client.hpp"
#include "base/json_read.hpp"
#include "base/jwt.hpp"
#include "base/md5.hpp"
#include "base/remote_addresses.hpp"
#include "storage/credential_vault.hpp"

namespace tavro {
namespace {

// The token is valid for 1200 seconds (20 minutes) from its issue time. Each public call signs a
// fresh one, so no token is kept between calls.
constexpr std::int64_t kTokenLifetimeSecs = 1200;

// Reading the credential has three outcomes: a storage error passes through, an absent credential
// fails with its own message, and a present one must be JSON with string members issuerId, keyId
// and p8.
Result<std::string> asc_token() {
  auto stored = read_credential("asc");
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return fail("No App Store Connect credentials");
  auto credential = parse_secret_json(**stored);
  if (!credential) return std::unexpected(credential.error());
  auto issuer_id = json_string_member(*credential, "issuerId");
  if (!issuer_id) return fail("missing issuerId");
  auto key_id = json_string_member(*credential, "keyId");
  if (!key_id) return fail("missing keyId");
  auto p8 = json_string_member(*credential, "p8");
  if (!p8) return fail("missing p8");

  const std::int64_t now = unix_now_secs();
  // A negative time would give negative iat and exp claims, so it is refused before anything is
  // signed.
  if (now < 0) return fail("the system clock is set before 1970");
  const Json claims = {
      {"iss", *issuer_id}, {"iat", now}, {"exp", now + kTokenLifetimeSecs}, {"aud", "appstoreconnect-v1"}};
  const Json header = {{"typ", "JWT"}, {"alg", "ES256"}, {"kid", *key_id}};
  auto key = load_ec_pkcs8_key(*p8);
  if (!key) return fail("bad .p8 key: " + key.error().message);
  // The kid header names which key signed the token; the claims carry the issuer, issue time,
  // expiry and the fixed audience.
  return encode_jwt(header, claims, *key);
}

// One request to the REST interface; an empty 2xx body is null.
Result<JsonValue> asc_request(HttpClient& client, std::string method, std::string url, const std::string& token,
                              const JsonValue* body = nullptr) {
  // Method and URL are moved in from the by-value parameters, and every request carries the bearer
  // token.
  HttpRequest request{std::move(method), std::move(url), {{"Authorization", "Bearer " + token}}, std::nullopt};
  std::string text;
  if (body) {
    text = json_compact(*body);  // members in ascending order of their names
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = text;
  }
  auto reply = client.send(request);
  if (!reply) return std::unexpected(reply.error());
  // A body that could not be read is reported before the status is checked, so a failure status
  // with an unreadable body surfaces the read error.
  if (reply->body_error) return fail(*reply->body_error);
  if (!reply->ok()) return fail("App Store Connect " + reply->status_line() + ": " + reply->text());
  if (reply->body.empty()) return JsonValue(nullptr);
  return parse_json(reply->body);
}

const JsonValue* data_of(const JsonValue& reply) { return json_member(reply, "data"); }

const JsonValue* attribute(const JsonValue& item, const char* key) {
  const JsonValue* attributes = json_member(item, "attributes");
  return attributes ? json_member(*attributes, key) : nullptr;
}

// Only string attributes can match: a number or a missing attribute compares unequal and is never
// converted.
bool attribute_equals(const JsonValue& item, const char* key, const std::string& expected) {
  const JsonValue* value = attribute(item, key);
  return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// The first item of data whose attribute equals the value, or null.
const JsonValue* find_item(const JsonValue& reply, const char* key, const std::string& expected) {
  const JsonValue* data = data_of(reply);
  if (!data || !data->is_array()) return nullptr;
  for (const auto& item : *data) {
    if (attribute_equals(item, key, expected)) return &item;
  }
  return nullptr;
}

// Accepts only the characters HTTP allows in a method token. An empty string or one with a space
// fails; for example "PUT " is rejected.
bool is_method_token(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// A missing member, a negative number or a non-integer gives no value, so the caller's default
// applies; for example an offset of -5 counts as 0.
std::optional<std::uint64_t> non_negative_integer(const JsonValue* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return value->get<std::uint64_t>();
  return std::nullopt;
}

// One part of the image as the service prescribes it.
Result<void> upload_part(HttpClient& client, const JsonValue& operation, std::string_view image) {
  auto url = json_string_member(operation, "url");
  if (!url) return fail("upload op missing url");
  auto method = json_string_member(operation, "method");
  // A missing or malformed method falls back to PUT instead of failing the part.
  if (!method || !is_method_token(*method)) method = "PUT";
  const std::uint64_t offset = non_negative_integer(json_member(operation, "offset")).value_or(0);
  const std::uint64_t length = non_negative_integer(json_member(operation, "length")).value_or(image.size());
  if (offset > image.size()) {
    return fail("upload op offset " + std::to_string(offset) + " is past the end of the image (" +
                std::to_string(image.size()) + " bytes)");
  }
  // Comparing length with the bytes left, rather than adding offset + length, keeps the sum from
  // wrapping. For a 1000-byte image with offset 600 and length 500, 500 > 400, so end is 1000 and
  // 400 bytes go out. An offset equal to the size sends an empty part.
  const std::uint64_t end = length > image.size() - offset ? image.size() : offset + length;

  HttpRequest request{*method, *url, {}, image.substr(offset, end - offset)};
  // Headers the operation prescribes are copied as given; an entry without a string name and a
  // string value is skipped without error.
  if (const JsonValue* headers = json_member(operation, "requestHeaders"); headers && headers->is_array()) {
    for (const auto& header : *headers) {
      auto name = json_string_member(header, "name");
      auto value = json_string_member(header, "value");
      if (name && value) request.headers.push_back({*name, *value});
    }
  }
  auto reply = client.send(request);
  if (!reply) return std::unexpected(reply.error());
  // This request carries no bearer token: only the operation's URL and headers go out with the
  // bytes.
  if (!reply->ok()) return fail("screenshot chunk upload failed: " + reply->status_line());
  return {};
}

std::string segment(const std::string& value) { return percent_encode_segment(value); }

Result<void> asc_upload_flow(const std::string& app_id, const std::string& locale, const std::string& display_type,
                             const std::string& file_name, std::string_view image, const std::string& token,
                             HttpClient& client) {
  const std::string base = asc_base_address().url;

  // Only the first ten versions are fetched, and the first listed one is used whatever its state.
  auto versions = asc_request(client, "GET", base + "/apps/" + segment(app_id) + "/appStoreVersions?limit=10", token);
  if (!versions) return std::unexpected(versions.error());
  const JsonValue* version_list = data_of(*versions);
  std::optional<std::string> version_id;
  if (version_list && version_list->is_array() && !version_list->empty()) {
    version_id = json_string_member(version_list->front(), "id");
  }
  if (!version_id) return fail("No app store version found");

  auto localizations = asc_request(
      client, "GET", base + "/appStoreVersions/" + segment(*version_id) + "/appStoreVersionLocalizations?limit=200",
      token);
  if (!localizations) return std::unexpected(localizations.error());
  // The locale must equal the attribute exactly as a string, searched among up to 200
  // localizations.
  const JsonValue* localization = find_item(*localizations, "locale", locale);
  std::optional<std::string> localization_id;
  if (localization) localization_id = json_string_member(*localization, "id");
  if (!localization_id) return fail("Locale " + locale + " not present in the version");

  auto sets = asc_request(
      client, "GET",
      base + "/appStoreVersionLocalizations/" + segment(*localization_id) + "/appScreenshotSets?limit=200", token);
  if (!sets) return std::unexpected(sets.error());
  std::optional<std::string> set_id;
  if (const JsonValue* set = find_item(*sets, "screenshotDisplayType", display_type)) {
    set_id = json_string_member(*set, "id");
  }
  // When no set exists for the display type, one is created and linked to the localization, and
  // its id is read from the reply's data.
  if (!set_id) {
    const JsonValue body = {{"data",
                             {{"type", "appScreenshotSets"},
                              {"attributes", {{"screenshotDisplayType", display_type}}},
                              {"relationships",
                               {{"appStoreVersionLocalization",
                                 {{"data", {{"type", "appStoreVersionLocalizations"}, {"id", *localization_id}}}}}}}}}};
    auto created = asc_request(client, "POST", base + "/appScreenshotSets", token, &body);
    if (!created) return std::unexpected(created.error());
    if (const JsonValue* data = data_of(*created)) set_id = json_string_member(*data, "id");
    if (!set_id) return fail("failed to create screenshot set");
  }

  // The reservation gives the file name and the byte size of the decoded image; the reply holds
  // the new screenshot's id and its upload operations.
  const JsonValue reservation_body = {
      {"data",
       {{"type", "appScreenshots"},
        {"attributes", {{"fileName", file_name}, {"fileSize", std::uint64_t(image.size())}}},
        {"relationships", {{"appScreenshotSet", {{"data", {{"type", "appScreenshotSets"}, {"id", *set_id}}}}}}}}}};
  auto reservation = asc_request(client, "POST", base + "/appScreenshots", token, &reservation_body);
  if (!reservation) return std::unexpected(reservation.error());
  const JsonValue* reserved = data_of(*reservation);
  std::optional<std::string> screenshot_id;
  if (reserved) screenshot_id = json_string_member(*reserved, "id");
  if (!screenshot_id) return fail("no screenshot id");

  // Parts are sent one after another in the listed order, and a reply without uploadOperations
  // goes straight to the commit. The first failing part returns, and the commit PATCH is then
  // never sent.
  if (const JsonValue* operations = attribute(*reserved, "uploadOperations"); operations && operations->is_array()) {
    for (const auto& operation : *operations) {
      if (auto sent = upload_part(client, operation, image); !sent) return sent;
    }
  }

  // The checksum is the hex MD5 of the whole decoded image, sent together with uploaded set to
  // true.
  const JsonValue commit_body = {{"data",
                                  {{"type", "appScreenshots"},
                                   {"id", *screenshot_id},
                                   {"attributes", {{"uploaded", true}, {"sourceFileChecksum", md5_hex(image)}}}}}};
  auto committed =
      asc_request(client, "PATCH", base + "/appScreenshots/" + segment(*screenshot_id), token, &commit_body);
  if (!committed) return std::unexpected(committed.error());
  return {};
}

// trust_override is applied to the client for the service's base address.
HttpClient asc_client() {
  HttpClient client;
  trust_override(client, asc_base_address());
  return client;
}

}  // namespace

void to_json(Json& out, const AscApp& app) {
  out = Json{{"id", app.id}, {"name", app.name}, {"bundle_id", app.bundle_id}};
}

Result<std::vector<AscApp>> asc_list_apps() {
  auto token = asc_token();
  if (!token) return std::unexpected(token.error());
  HttpClient client = asc_client();
  // Only the first page of up to 200 apps is read.
  auto reply = asc_request(client, "GET", asc_base_address().url + "/apps?limit=200", *token);
  if (!reply) return std::unexpected(reply.error());
  std::vector<AscApp> apps;
  const JsonValue* data = data_of(*reply);
  // A reply without a data array gives an empty list, not an error.
  if (!data || !data->is_array()) return apps;
  for (const auto& item : *data) {
    auto text_attribute = [&](const char* key) {
      const JsonValue* value = attribute(item, key);
      return value && value->is_string() ? value->get<std::string>() : std::string();
    };
    // Items lacking an id, name or bundleId still appear, with empty strings in those fields.
    apps.push_back({json_string_member(item, "id").value_or(""), text_attribute("name"), text_attribute("bundleId")});
  }
  return apps;
}

Result<void> asc_upload_screenshot(std::string app_id, std::string locale, std::string display_type,
                                   std::string file_name, std::string data) {
  // The image is decoded before any credential is read, so malformed base64 fails without signing
  // a token.
  auto image = base64_decode_text(data);
  if (!image) return std::unexpected(image.error());
  std::string().swap(data);  // only the decoded bytes are needed from here on
  auto token = asc_token();
  if (!token) return std::unexpected(token.error());
  HttpClient client = asc_client();
  return asc_upload_flow(app_id, locale, display_type, file_name, *image, *token, client);
}

}  // namespace tavro
