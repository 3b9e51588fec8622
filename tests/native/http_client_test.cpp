#include "base/http_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <set>

#include "base/remote_addresses.hpp"
#include "fake_service.hpp"
#include "peak_memory.hpp"

namespace tavro {
namespace {

using testing::FakeService;
using testing::peak_memory_bytes;
using testing::Received;
using testing::Reply;
using testing::reset_peak_memory;

HttpClient trusting(const FakeService& fake, HttpClientOptions options = {}) {
  options.plain_http_origins.push_back(fake.url());
  return HttpClient(std::move(options));
}

TEST(HttpClient, ReasonPhrases) {
  const std::pair<int, const char*> cases[] = {
      {200, "OK"},
      {201, "Created"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {503, "Service Unavailable"},
      {456, "<unknown status code>"},
      {299, "<unknown status code>"},
      {0, "<unknown status code>"},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(reason_phrase(status), phrase) << status;
}

TEST(HttpClient, PathSegmentsCannotAddressAnotherResource) {
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "en-US"},
      {"com.example.app", "com.example.app"},
      {"APP_IPHONE_67", "APP_IPHONE_67"},
      {"a~b", "a~b"},
      {"../apps", "..%2Fapps"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"x?y#z", "x%3Fy%23z"},
      {"a b%", "a%20b%25"},
      {"\xc3\xbc", "%C3%BC"},
  };
  for (const auto& [value, encoded] : cases) EXPECT_EQ(percent_encode_segment(value), encoded) << value;
}

TEST(HttpClient, FormEncoding) {
  EXPECT_EQ(form_urlencode({{"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"}, {"assertion", "a.b-c_d"}}),
            "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=a.b-c_d");
  EXPECT_EQ(form_urlencode({{"q", "a b&c=d~*"}}), "q=a+b%26c%3Dd%7E*");
}

TEST(HttpClient, SendsExactlyTheGivenHeadersAndBody) {
  FakeService fake([](const Received&) { return Reply{418, "short and stout", "text/plain"}; });
  HttpClient client = trusting(fake);
  std::string body(3 << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 + (i >> 12));
  auto reply = client.send({"PUT", fake.url("/part?sig=1"), {{"X-Part", "1"}}, body});
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 418);
  EXPECT_EQ(reply->status_line(), "418 I'm a teapot");
  EXPECT_EQ(reply->body, "short and stout");
  EXPECT_FALSE(reply->ok());
  bool content_type = false;
  for (const auto& h : reply->headers) content_type |= h.name == "Content-Type" && h.value == "text/plain";
  EXPECT_TRUE(content_type);

  const auto received = fake.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].line(), "PUT /part?sig=1");
  EXPECT_TRUE(received[0].body == body);
  EXPECT_EQ(received[0].header("X-Part"), "1");
  for (const char* absent : {"Accept", "Expect", "Content-Type", "User-Agent", "Authorization"}) {
    EXPECT_FALSE(received[0].has(absent)) << absent;
  }
}

TEST(HttpClient, MethodsWithAndWithoutBodies) {
  FakeService fake([](const Received&) { return Reply{204, "", ""}; });
  HttpClient client = trusting(fake);
  ASSERT_TRUE(client.send({"GET", fake.url("/a"), {}, std::nullopt}));
  ASSERT_TRUE(client.send({"DELETE", fake.url("/b"), {}, std::nullopt}));
  ASSERT_TRUE(client.send({"POST", fake.url("/c"), {}, std::nullopt}));
  ASSERT_TRUE(client.send({"PATCH", fake.url("/d"), {{"Content-Type", "application/json"}}, "{}"}));
  const auto received = fake.received();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(fake.lines(), (std::vector<std::string>{"GET /a", "DELETE /b", "POST /c", "PATCH /d"}));
  EXPECT_EQ(received[2].header("Content-Length"), "0");
  EXPECT_FALSE(received[2].has("Content-Type"));
  EXPECT_EQ(received[3].body, "{}");
  EXPECT_EQ(received[3].header("Content-Type"), "application/json");
}

TEST(HttpClient, ReusesItsConnection) {
  FakeService fake([](const Received&) { return Reply{200, "{}"}; });
  HttpClient client = trusting(fake);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client.send({"POST", fake.url("/x"), {}, std::string(1000, 'x')}));
  std::set<int> ports;
  for (const auto& r : fake.received()) ports.insert(r.remote_port);
  EXPECT_EQ(ports.size(), 1u);
}

TEST(HttpClient, RefusesUnsafeRequestsBeforeSending) {
  FakeService fake([](const Received&) { return Reply{}; });
  HttpClient untrusted;
  HttpClient client = trusting(fake);
  struct Case {
    HttpClient* client;
    HttpRequest request;
    std::string error;
  };
  const std::string shown = "GET " + fake.url("/p");
  Case cases[] = {
      {&untrusted,
       {"GET", fake.url("/p?token=secret"), {}, std::nullopt},
       shown + ": plain http is not allowed, use https"},
      {&client, {"GET", "ftp://127.0.0.1/p", {}, std::nullopt}, "GET ftp://127.0.0.1/p: unsupported URL scheme ftp"},
      {&client, {"GET", "not a url", {}, std::nullopt}, "invalid URL"},
      {&client,
       {"GET", fake.url("/p"), {{"X-A", "1\r\nX-Injected: 1"}}, std::nullopt},
       shown + ": invalid value for header X-A"},
      {&client, {"GET", fake.url("/p"), {{"Bad Name", "1"}}, std::nullopt}, shown + ": invalid header name"},
      {&client, {"G T", fake.url("/p"), {}, std::nullopt}, "G T " + fake.url("/p") + ": invalid HTTP method"},
  };
  for (auto& c : cases) {
    auto reply = c.client->send(c.request);
    ASSERT_FALSE(reply) << c.error;
    EXPECT_EQ(reply.error().message, c.error);
  }
  EXPECT_TRUE(fake.received().empty());
}

TEST(HttpClient, FailureTextsNameTheRequestButNotItsQuery) {
  std::string url;
  {
    FakeService gone([](const Received&) { return Reply{}; });
    url = gone.url("/upload?X-Signature=secret");
  }
  HttpClient client({.plain_http_origins = {url}});
  auto reply = client.send({"PUT", url, {}, "bytes"});
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().message.starts_with("PUT " + url.substr(0, url.find('?')) + ": ")) << reply.error().message;
  EXPECT_EQ(reply.error().message.find("secret"), std::string::npos);
}

TEST(HttpClient, AServiceThatNeverAnswersIsCutOff) {
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  FakeService fake([&](const Received&) {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return done; });
    return Reply{200, "late"};
  });
  HttpClient client = trusting(fake, {.stall_timeout_secs = 1});
  auto reply = client.send({"POST", fake.url("/slow"), {}, "x"});
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "POST " + fake.url("/slow") + ": no data for 1 s while waiting for the reply");
}

// A listening socket whose queue is full: a connection to it is never made.
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The one connection the queue holds; the next is left unanswered.
    queued_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(queued_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~FullListener() {
    ::close(queued_);
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_ = -1;
  int queued_ = -1;
  int port_ = 0;
};

// Only a connection that was never made is "no connection": a service that
// goes quiet on a live connection, a new one or one kept from an earlier
// request, has stalled, whatever its connect time reads; and only a reply
// that stopped is "no data", not one that kept coming too slowly.
TEST(HttpClient, ATimeOutTellsWhetherTheConnectionOrTheServiceFailed) {
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  FakeService fake([&](const Received& r) {
    if (r.target == "/silent") {
      std::unique_lock lock(mutex);
      released.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
    // Its first byte comes long after the 1 s bound has cut it off, however
    // late the client's clock is read on a busy machine.
    if (r.target == "/trickle") return Reply{200, "[1]", "application/json", false, true, std::chrono::seconds(8)};
    if (r.target == "/drip") return Reply{200, "[1]", "application/json", false, true, std::chrono::seconds(2)};
    return Reply{200, "{}"};
  });
  FullListener unanswered;
  struct Case {
    const char* name;
    bool reuse;  // an earlier request on the same client
    std::string url;
    HttpClientOptions options;
    std::string why;
    bool after_status;  // the status came in, the body did not
  };
  const Case cases[] = {
      {"never connected", false, unanswered.url("/x"), {.connect_timeout_secs = 1}, "no connection after 1 s", false},
      {"never connected, deadline first",
       false,
       unanswered.url("/x"),
       {.connect_timeout_secs = 30, .deadline_secs = 1},
       "no connection after 1 s",
       false},
      {"new connection, no reply",
       false,
       fake.url("/silent"),
       {.stall_timeout_secs = 1},
       "no data for 1 s while waiting for the reply",
       false},
      {"reused connection, no reply",
       true,
       fake.url("/silent"),
       {.stall_timeout_secs = 1},
       "no data for 1 s while waiting for the reply",
       false},
      {"reused connection, reply stalls",
       true,
       fake.url("/trickle"),
       {.stall_timeout_secs = 1},
       "no data for 1 s while reading the reply",
       true},
      // Bytes keep coming, every 2 s, well inside the window: not "no data".
      {"reply comes slower than the bound",
       false,
       fake.url("/drip"),
       {.stall_timeout_secs = 6},
       "the reply came slower than 1 byte per second for 6 s",
       true},
      {"reused connection, deadline",
       true,
       fake.url("/trickle"),
       {.deadline_secs = 2},
       "not finished within 2 s",
       true},
  };
  for (const auto& c : cases) {
    HttpClientOptions options = c.options;
    options.plain_http_origins = {fake.url(), unanswered.url("")};
    HttpClient client(std::move(options));
    if (c.reuse) {
      ASSERT_TRUE(client.send({"POST", fake.url("/ok"), {}, "x"})) << c.name;
    }
    auto reply = client.send({"POST", c.url, {}, "x"});
    const std::string expected = "POST " + c.url + ": " + c.why;
    if (c.after_status) {
      ASSERT_TRUE(reply) << c.name << ": " << reply.error().message;
      EXPECT_EQ(reply->body_error.value_or(""), expected) << c.name;
    } else {
      ASSERT_FALSE(reply) << c.name;
      EXPECT_EQ(reply.error().message, expected) << c.name;
    }
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();
  // The kept connection was the one reused: one port for the first request
  // and the silent one of the reused case.
  const auto received = fake.received();
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(received[1].remote_port, received[2].remote_port);
}

TEST(HttpClient, AnEndlessReplyEndsAtItsLimitAndMemoryStaysBounded) {
  const std::string chunk(64 << 10, 'x');
  FakeService fake([&](const Received& r) {
    return Reply{r.target == "/error" ? 500 : 200, chunk, "application/json", false, true};
  });
  struct Case {
    HttpClientOptions options;
    std::size_t limit;
  };
  const Case cases[] = {
      {{}, kJsonReplyBytes},
      {{.max_reply_bytes = kSmallReplyBytes}, kSmallReplyBytes},
  };
  for (const auto& c : cases) {
    HttpClient client = trusting(fake, c.options);
    reset_peak_memory();
    const std::size_t before = peak_memory_bytes();
    auto reply = client.send({"GET", fake.url("/endless")});
    const std::size_t grown = peak_memory_bytes() - before;
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(reply->body_error);
    EXPECT_EQ(*reply->body_error,
              "GET " + fake.url("/endless") + ": the reply is larger than " + std::to_string(c.limit) + " bytes");
    // The body collected up to the limit, with the string's doublings, the
    // fake's own buffers in this process and the sanitizer's quarantine of
    // freed blocks; without a limit the call would not end at all.
    EXPECT_LT(grown, 8 * c.limit + (64u << 20)) << c.limit;
  }

  // An error reply is answered by its status; its body is kept to be quoted.
  HttpClient client = trusting(fake);
  auto reply = client.send({"GET", fake.url("/error")});
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 500);
  EXPECT_FALSE(reply->body_error);
  EXPECT_EQ(reply->body.size(), kErrorBodyBytes);
}

TEST(HttpClient, ATricklingReplyEndsAtTheDeadlineWhichGrowsWithTheBody) {
  FakeService fake([](const Received&) {
    return Reply{200, "[1]", "application/json", false, true, std::chrono::milliseconds(100)};
  });
  struct Case {
    std::string body;
    int deadline;
  };
  const Case cases[] = {
      {"", 1},
      {std::string(2 * kSlowestBytesPerSec, 'b'), 3},
  };
  for (const auto& c : cases) {
    HttpClient client = trusting(fake, {.deadline_secs = 1});
    auto reply = client.send({"POST", fake.url("/trickle"), {}, c.body});
    ASSERT_TRUE(reply) << reply.error().message;
    ASSERT_TRUE(reply->body_error);
    EXPECT_EQ(*reply->body_error,
              "POST " + fake.url("/trickle") + ": not finished within " + std::to_string(c.deadline) + " s");
  }
}

TEST(RemoteAddresses, DefaultsAreHttpsAndOverridesComeFromTheEnvironment) {
  ::unsetenv("TAVRO_DEEPL_PRO_URL");
  EXPECT_EQ(deepl_pro_address().url, "https://api.deepl.com");
  EXPECT_FALSE(deepl_pro_address().overridden);
  ::setenv("TAVRO_DEEPL_PRO_URL", "http://127.0.0.1:9/", 1);
  EXPECT_EQ(deepl_pro_address().url, "http://127.0.0.1:9");
  EXPECT_TRUE(deepl_pro_address().overridden);
  ::setenv("TAVRO_DEEPL_PRO_URL", "", 1);
  EXPECT_FALSE(deepl_pro_address().overridden);
  ::unsetenv("TAVRO_DEEPL_PRO_URL");
  for (const auto& address :
       {asc_base_address(), google_token_address(), play_base_address(), deepl_free_address(), anthropic_address()}) {
    EXPECT_TRUE(address.url.starts_with("https://")) << address.url;
  }
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

TEST(HttpClient, HandsABodyOverPieceByPieceOnlyWhenTheReceiverTakesIt) {
  const std::string big(300'000, 'x');
  FakeService fake([&](const Received& r) {
    if (r.target == "/big") return Reply{200, big, "application/octet-stream"};
    if (r.target == "/chunked") return Reply{200, big, "application/octet-stream", true};
    if (r.target == "/empty") return Reply{200, "", "application/octet-stream"};
    return Reply{404, "missing", "text/plain"};
  });
  struct Case {
    const char* path;
    int status;
    std::optional<std::string> length;  // Content-Length as begin saw it
    std::size_t streamed;
    std::string collected;
  };
  const Case cases[] = {
      {"/big", 200, "300000", big.size(), ""},
      {"/chunked", 200, std::nullopt, big.size(), ""},
      {"/empty", 200, "0", 0, ""},
      {"/other", 404, "7", 0, "missing"},
  };
  for (const auto& c : cases) {
    HttpClient client = trusting(fake);
    int begun = 0;
    std::optional<std::string> length;
    std::size_t streamed = 0;
    BodyReceiver receiver{
        .begin =
            [&](const HttpResponse& head) {
              ++begun;
              EXPECT_EQ(head.status, c.status);
              length = head.header("content-length");
              return head.ok();
            },
        .piece =
            [&](std::string_view piece) {
              streamed += piece.size();
              return true;
            },
    };
    auto reply = client.send({"GET", fake.url(c.path)}, receiver);
    ASSERT_TRUE(reply) << c.path;
    EXPECT_EQ(begun, 1) << c.path;
    EXPECT_EQ(length, c.length) << c.path;
    EXPECT_EQ(streamed, c.streamed) << c.path;
    EXPECT_EQ(reply->body, c.collected) << c.path;
    EXPECT_FALSE(reply->body_error) << c.path;
  }
}

TEST(HttpClient, AReceiverThatStopsEndsTheTransferAsABodyError) {
  FakeService fake([](const Received&) { return Reply{200, std::string(500'000, 'y'), "application/octet-stream"}; });
  HttpClient client = trusting(fake);
  std::size_t pieces = 0;
  auto reply = client.send({"GET", fake.url("/big")},
                           {[](const HttpResponse&) { return true; }, [&](std::string_view) { return ++pieces < 2; }});
  ASSERT_TRUE(reply);
  EXPECT_EQ(pieces, 2u);
  ASSERT_TRUE(reply->body_error);
  EXPECT_TRUE(reply->body_error->starts_with("GET " + fake.url("/big") + ": ")) << *reply->body_error;
}

}  // namespace
}  // namespace tavro
