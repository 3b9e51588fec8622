/*
 * Sends HTTP requests one at a time through a single reused curl easy handle, and turns curl's
 * outcome into an HttpResponse or an error text that starts with the method and the shown URL.
 * send refuses a bad scheme, method or header before anything goes out. It then points curl's
 * callbacks at a Transfer on its stack, which gathers the header block, buffers the body up to a
 * limit or hands it to a BodyReceiver, and records connection and progress times. After the
 * transfer, those records choose the time-out text. URL encoders and the reason-phrase table that
 * take_status uses complete the file.
 */
#include "base/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace tavro {
namespace {

using Clock = std::chrono::steady_clock;

// Deleters that give curl's header lists, URL handles and strings back to curl's own free
// functions when their owner goes out of scope.
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

struct CurlStringFree {
  void operator()(char* text) const { curl_free(text); }
};

// ASCII only, whatever the locale, unlike std::isalnum.
bool is_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The characters a method or a header name may hold.
bool is_tchar(unsigned char c) {
  return is_alnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

// An empty text is not a token, so an empty method or header name is refused.
bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_tchar(c); });
}

// A header value may not break the header block: no CR, LF or NUL.
bool is_header_value(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Empty when the part is absent or curl cannot give it; the text is copied so that curl's buffer
// can be freed at once.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
  std::unique_ptr<char, CurlStringFree> owned(raw);
  return std::string(raw);
}

// origin is what plain-http permissions are compared by; shown is what error texts quote, so they
// carry neither credentials nor query values.
struct ParsedUrl {
  std::string scheme;
  std::string origin;  // scheme://host:port, default port spelled out
  std::string shown;   // scheme://host[:port]/path: no credentials, no query
};

std::optional<ParsedUrl> parse_url(std::string_view text) {
  CurlUrl url(curl_url());
  if (!url) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST);
  auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  ParsedUrl out;
  out.scheme = ascii_lower(*scheme);
  out.origin = out.scheme + "://" + ascii_lower(*host) + ":" + *port;
  out.shown = out.scheme + "://" + *host;
  // Without the flag, a port is shown only when the URL wrote one.
  if (auto explicit_port = url_part(url.get(), CURLUPART_PORT)) out.shown += ":" + *explicit_port;
  out.shown += url_part(url.get(), CURLUPART_PATH).value_or("/");
  return out;
}

// The state that curl's callbacks share for one perform, reached through their user pointer; it
// lives on send's stack and is not reused.
struct Transfer {
  CURL* easy = nullptr;
  HttpResponse response;
  // Set by on_header: a status line was seen, and a blank line has ended its header block.
  bool status_seen = false;
  bool headers_done = false;
  // Null unless the caller's receiver has both its callbacks.
  const BodyReceiver* receiver = nullptr;
  bool begun = false;
  bool streaming = false;
  std::size_t max_reply_bytes = 0;
  // The buffered path reads the status once, at its first body piece, to choose its limit.
  bool status_taken = false;
  bool too_large = false;  // a 2xx body passed its limit
  bool cut = false;        // an error body was cut at its limit
  // A connection (new, or one kept from an earlier request) was ready for
  // this request: a time-out after it is the service's silence, not the
  // network's.
  bool connected = false;
  // When body bytes last came in and went out. The stall bound is a rate, so
  // a body that kept moving, only too slowly, ends the transfer as well as one
  // that stopped, and the two need different texts.
  std::optional<Clock::time_point> last_received;
  std::optional<Clock::time_point> last_sent;
  curl_off_t sent_bytes = 0;

  // Before any reply curl reports 0, which gets the table's unknown-code text.
  void take_status() {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    response.reason = std::string(reason_phrase(int(status)));
  }
  // The receiver's answer decides whether body pieces go to it; when it declines, they are
  // buffered into response.body as if there were no receiver.
  void begin() {
    begun = true;
    take_status();
    streaming = receiver->begin(response);
  }
};

// Returning fewer bytes than curl passed makes curl stop the transfer with CURLE_WRITE_ERROR;
// every refusal below returns 0 for that.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view piece(data, size * count);
  if (!piece.empty()) transfer.last_received = Clock::now();
  if (transfer.receiver && !transfer.begun) transfer.begin();
  if (!transfer.streaming) {
    if (!transfer.status_taken) {
      transfer.status_taken = true;
      transfer.take_status();
    }
    const bool ok = transfer.response.ok();
    // A piece is appended only while it fits, so the body stays within limit and the subtraction
    // below does not wrap.
    const std::size_t limit = ok ? transfer.max_reply_bytes : std::min(transfer.max_reply_bytes, kErrorBodyBytes);
    std::string& body = transfer.response.body;
    // With an error limit of 100 and 90 bytes held, a 30-byte piece appends 10, sets cut and ends
    // the transfer.
    if (piece.size() > limit - body.size()) {
      // The status is the answer of an error reply: its body is only quoted.
      if (!ok) body.append(piece.substr(0, limit - body.size()));
      (ok ? transfer.too_large : transfer.cut) = true;
      return 0;
    }
    body.append(piece);
  } else if (!transfer.receiver->piece(piece)) {
    return 0;  // ends the transfer with a write error
  }
  return piece.size();
}

// Only a rise in the bytes sent moves last_sent, so a stalled upload keeps its old time. Returning
// 0 lets the transfer go on.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (sent > transfer.sent_bytes) {
    transfer.sent_bytes = sent;
    transfer.last_sent = Clock::now();
  }
  return 0;
}

// curl calls this once a connection is ready, just before the request goes out; returning OK lets
// it go.
int on_connected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

// curl passes each header line with its line end. Only the value's leading spaces and tabs are
// dropped, and a line without a colon is ignored.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new status line (after an interim 1xx reply) starts a new header block.
    transfer.response.headers.clear();
    transfer.status_seen = true;
    transfer.headers_done = false;
  } else if (line.empty()) {
    // A blank line ends a block only after a status line, so the headers then belong to the final
    // reply.
    transfer.headers_done = transfer.status_seen;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    transfer.response.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return size * count;
}

}  // namespace

// easy stays null when curl_easy_init fails; send refuses then instead of using it.
struct HttpClient::Handle {
  CURL* easy = curl_easy_init();
  ~Handle() {
    if (easy) curl_easy_cleanup(easy);
  }
};

// Turns each allowed origin into parse_url's origin form so that send can compare them as strings;
// an entry that does not parse is left as written.
HttpClient::HttpClient(HttpClientOptions options) : handle_(std::make_unique<Handle>()), options_(std::move(options)) {
  for (auto& origin : options_.plain_http_origins) {
    if (auto parsed = parse_url(origin)) origin = parsed->origin;
  }
}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

// Only http URLs are added, and an origin already listed is not added twice.
void HttpClient::trust_plain_http(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || parsed->scheme != "http") return;
  auto& origins = options_.plain_http_origins;
  if (std::find(origins.begin(), origins.end(), parsed->origin) == origins.end()) origins.push_back(parsed->origin);
}

// An empty receiver fails the check in send, so the body is buffered in the response.
Result<HttpResponse> HttpClient::send(const HttpRequest& request) { return send(request, BodyReceiver{}); }

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const BodyReceiver& receiver) {
  auto parsed = parse_url(request.url);
  if (!parsed) return fail("invalid URL");
  const std::string step = request.method + " " + parsed->shown;
  auto refuse = [&](const std::string& why) { return fail(step + ": " + why); };

  const bool plain_http_allowed = std::find(options_.plain_http_origins.begin(), options_.plain_http_origins.end(),
                                            parsed->origin) != options_.plain_http_origins.end();
  // https always passes; http passes only for a listed origin; any other scheme is refused.
  if (parsed->scheme != "https" && !(parsed->scheme == "http" && plain_http_allowed)) {
    return refuse(parsed->scheme == "http" ? "plain http is not allowed, use https"
                                           : "unsupported URL scheme " + parsed->scheme);
  }
  if (!is_token(request.method)) return refuse("invalid HTTP method");
  if (!handle_->easy) return refuse("the HTTP client could not be created");

  // Only the caller's headers go out: curl's own Accept, Expect and the
  // form Content-Type of a POST are switched off unless the caller sets them.
  CurlSlist headers;
  // curl returns the list's head, which is the pointer already held once the list is not empty;
  // releasing first keeps reset from freeing the list it is given. On failure the old list stays
  // owned and is freed.
  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      (void)headers.release();
      headers.reset(next);
    }
    return next != nullptr;
  };
  for (const auto& header : request.headers) {
    if (!is_token(header.name)) return refuse("invalid header name");
    if (!is_header_value(header.value)) return refuse("invalid value for header " + header.name);
    // curl drops "Name:" with nothing after it; "Name;" sends it with an empty value.
    if (!append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value)) {
      return refuse("out of memory");
    }
  }
  // A header given with nothing after its colon removes curl's own one. The test ignores case, so
  // a caller's "accept" counts as given.
  for (const char* automatic : {"Accept", "Expect", "Content-Type"}) {
    const bool given = std::any_of(request.headers.begin(), request.headers.end(),
                                   [&](const HttpHeader& h) { return ascii_iequals(h.name, automatic); });
    if (!given && !append(std::string(automatic) + ":")) return refuse("out of memory");
  }

  CURL* easy = handle_->easy;
  curl_easy_reset(easy);  // keeps the live connections for the next request
  Transfer transfer;
  transfer.easy = easy;
  transfer.max_reply_bytes = options_.max_reply_bytes;
  if (receiver.begin && receiver.piece) transfer.receiver = &receiver;
  // The deadline grows with the bytes to move: deadline_secs of 0 still gives 1 s, plus moved /
  // kSlowestBytesPerSec whole seconds, rounded down.
  const std::uint64_t moved = request.body.value_or(std::string_view()).size() + request.expected_reply_bytes;
  const std::uint64_t deadline_secs = std::uint64_t(std::max(options_.deadline_secs, 1)) + moved / kSlowestBytesPerSec;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // curl itself refuses any other scheme for this transfer.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, plain_http_allowed ? "http,https" : "https");
  // Without signals, curl's time-outs work from any thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // curl writes its detailed error text here; the buffer lives on this stack until perform
  // returns.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(options_.connect_timeout_secs));
  // The stall bound, as its time-out texts name it: under 1 byte per second
  // for the stall time.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl aborts a transfer that moves under 1 byte per second for the whole stall time.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(options_.stall_timeout_secs));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(deadline_secs));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
  // Progress reports must be on for curl to call on_progress.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  // The list is read during perform and stays alive until send returns; the next reset clears this
  // option.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

  const bool head = request.method == "HEAD";
  if (head) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.body || request.method == "POST") {
    const std::string_view body = request.body.value_or(std::string_view());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data() ? body.data() : "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // PUT, PATCH and the like keep the POST body mechanics under their own method name.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode code = curl_easy_perform(easy);
  // A reply without a body still tells its receiver that it began.
  if (transfer.receiver && !transfer.begun && transfer.headers_done) transfer.begin();
  // Read again because on_body may never have run, e.g. for an empty body or a failed transfer.
  transfer.take_status();
  const long status = transfer.response.status;
  // A cut error body is still a full answer: its status is what counts. A receiver that refused a
  // piece also gives a write error, but without cut, so it ends below.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.cut)) return std::move(transfer.response);

  std::string why;
  // Checked first, since curl's own text for this write error would not name the limit.
  if (transfer.too_large) {
    why = "the reply is larger than " + std::to_string(options_.max_reply_bytes) + " bytes";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    curl_off_t sent = 0, elapsed = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &elapsed);
    const std::string window = std::to_string(options_.stall_timeout_secs) + " s";
    const auto moved_within_window = [&](const std::optional<Clock::time_point>& last) {
      return last && Clock::now() - *last < std::chrono::seconds(options_.stall_timeout_secs);
    };
    // The clock read here may stop a little short of the deadline. A reused
    // connection reads a connect time of 0, so whether one was made is told
    // by the transfer itself.
    const bool past_deadline = std::uint64_t(elapsed) + 500'000 >= deadline_secs * 1'000'000;
    // With no connection, either the whole deadline was spent waiting for one or the connect
    // time-out ran out.
    if (!transfer.connected) {
      const std::uint64_t waited = past_deadline ? deadline_secs : std::uint64_t(options_.connect_timeout_secs);
      why = "no connection after " + std::to_string(waited) + " s";
    } else if (past_deadline) {
      why = "not finished within " + std::to_string(deadline_secs) + " s";
    } else if (transfer.status_seen) {
      why = moved_within_window(transfer.last_received) ? "the reply came slower than 1 byte per second for " + window
                                                        : "no data for " + window + " while reading the reply";
    } else if (request.body && !head && std::size_t(sent) < request.body->size()) {
      why = moved_within_window(transfer.last_sent) ? "the request went out slower than 1 byte per second for " + window
                                                    : "no data for " + window + " while sending the request";
    } else {
      why = "no data for " + window + " while waiting for the reply";
    }
  } else {
    // curl's error buffer, when filled, is more specific than the generic text for the code.
    why = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
  }
  // Once a full header block with a status has arrived, a failure of the body is reported in
  // body_error and the response is returned, so the caller still sees status and headers.
  if (transfer.headers_done && status > 0) {
    transfer.response.body_error = step + ": " + why;
    return std::move(transfer.response);
  }
  return refuse(why);
}

// For example "404 Not Found".
std::string HttpResponse::status_line() const { return std::to_string(status) + " " + reason; }

std::string HttpResponse::text() const { return utf8_lossy(body); }

// The first match ignoring case; only the last header block is held, since on_header clears it at
// each status line.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (ascii_iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

// Any code not listed, 0 included, gives "<unknown status code>".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

// Keeps letters, digits and "-_~." and encodes everything else. ".." becomes "%2E%2E", "a b/c"
// becomes "a%20b%2Fc", "a.b" stays as it is, and an empty value stays empty.
std::string percent_encode_segment(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // "." and ".." are unreserved but would be folded away as dot segments.
  const bool only_dots = !value.empty() && value.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((is_alnum(c) || c == '-' || c == '_' || c == '~' || c == '.') && !(only_dots && c == '.')) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Fields keep their order and are joined by "&"; a space becomes "+" and "~" is encoded. {"q", "a
// b&c"} gives "q=a+b%26c", and an empty list gives "".
std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string_view text, std::string& out) {
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out.push_back(ch);
      } else if (c == ' ') {
        out.push_back('+');
      } else {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    encode(name, out);
    out.push_back('=');
    encode(value, out);
  }
  return out;
}

// Empty when the URL does not parse.
std::string url_origin(std::string_view url) {
  auto parsed = parse_url(url);
  return parsed ? parsed->origin : std::string();
}

}  // namespace tavro
