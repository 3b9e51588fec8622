#pragma once
// A small HTTP client on libcurl: one client per command, so the requests of
// that command share its connections. The client sends exactly the headers it
// is given (plus what HTTP/1.1 itself needs: Host, Content-Length), follows no
// redirects and speaks plain http only to origins it was told to trust, which
// are the test and developer overrides of the remote addresses.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tavro {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  // Sent as the raw body when set; it must stay alive until send() returns.
  std::optional<std::string_view> body;
  // The size of a reply body known to be large (a download), for the deadline.
  std::uint64_t expected_reply_bytes = 0;
};

struct HttpResponse {
  int status = 0;
  std::string reason;  // the standard phrase of the status, "<unknown status code>" without one
  std::vector<HttpHeader> headers;
  std::string body;
  // Set when the status arrived but the body could not be read to its end;
  // callers that need the body treat it as the failure of the request.
  std::optional<std::string> body_error;

  bool ok() const { return status >= 200 && status <= 299; }
  std::string status_line() const;  // "401 Unauthorized"
  // The body as UTF-8, with ill-formed sequences replaced.
  std::string text() const;
  // The first header of that name (case-insensitive), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

// What a reply may hold and how long a request may take. A service that
// answers without end, or a byte at a time, ends the call with an error
// instead of filling the memory or holding the call forever.
inline constexpr std::size_t kJsonReplyBytes = 16u << 20;   // API replies: lists of apps, translations
inline constexpr std::size_t kSmallReplyBytes = 64u << 10;  // token and update-manifest replies
inline constexpr std::size_t kErrorBodyBytes = 64u << 10;   // an error reply's body, quoted in texts
inline constexpr int kRequestDeadlineSecs = 120;
// Bodies are given time for this rate on top of the deadline: a slow
// mobile uplink (256 kbit/s).
inline constexpr std::uint64_t kSlowestBytesPerSec = 32u << 10;

struct HttpClientOptions {
  int connect_timeout_secs = 30;
  // A transfer that moves less than a byte a second for this long is cut off.
  int stall_timeout_secs = 60;
  // A request, from its start to the reply's last byte, ends after this
  // long plus the time its body (and an expected large reply) needs at
  // kSlowestBytesPerSec.
  int deadline_secs = kRequestDeadlineSecs;
  // A collected 2xx body longer than this fails the request; an error
  // reply's body is kept up to kErrorBodyBytes and the rest is dropped.
  // Bodies given to a BodyReceiver are the receiver's to bound.
  std::size_t max_reply_bytes = kJsonReplyBytes;
  // Origins ("http://127.0.0.1:8080") that may be reached without TLS.
  std::vector<std::string> plain_http_origins;
};

// Takes a reply's body piece by piece instead of collecting it (downloads).
struct BodyReceiver {
  // Called once, when the status and headers are in and before any of the
  // body. Answering false collects the body into the response as usual (the
  // text of an error reply).
  std::function<bool(const HttpResponse& head)> begin;
  // Each received piece; answering false ends the transfer, which then
  // reports a body error.
  std::function<bool(std::string_view piece)> piece;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;

  // Fails only when no status arrived (bad URL or header, connection, TLS,
  // timeout); the text names the request without its query.
  Result<HttpResponse> send(const HttpRequest& request);
  Result<HttpResponse> send(const HttpRequest& request, const BodyReceiver& receiver);

  // Lets the client reach this URL's origin over plain http; other schemes
  // and https URLs change nothing.
  void trust_plain_http(std::string_view url);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpClientOptions options_;
};

// The standard reason phrase of a status code, or "<unknown status code>".
std::string_view reason_phrase(int status);

// One URL path segment: everything but the unreserved characters of RFC 3986
// is percent-encoded, so a value can never reach another resource.
std::string percent_encode_segment(std::string_view value);

// application/x-www-form-urlencoded, fields in the order given.
std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& fields);

// "scheme://host[:port]" of an absolute URL, lower case, or empty when it is not one.
std::string url_origin(std::string_view url);

}  // namespace tavro
