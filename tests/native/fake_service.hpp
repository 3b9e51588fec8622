#pragma once
// A remote service stand-in on 127.0.0.1: every request is recorded and
// answered by the test's responder, in the order it arrives.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavro::testing {

struct Received {
  std::string method;
  std::string target;  // path and query as sent, not decoded
  httplib::Headers headers;
  std::string body;
  int remote_port = 0;

  bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  // "GET /v1/apps?limit=200"
  std::string line() const { return method + " " + target; }
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  // Sent in chunked transfer coding, without a Content-Length.
  bool chunked = false;
  // Chunked and without end: the body over and over as fast as the client
  // takes it, or (with `trickle` set) one byte of it per `trickle`; until the
  // client hangs up or the fake ends.
  bool endless = false;
  std::chrono::milliseconds trickle{0};
};

class FakeService {
 public:
  using Responder = std::function<Reply(const Received&)>;

  explicit FakeService(Responder responder) : responder_(std::move(responder)) {
    // Like a real front end: without it, the small replies wait on delayed ACKs.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1000);
    server_.set_payload_max_length(256u << 20);
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      Received received{request.method, request.target, request.headers, request.body, request.remote_port};
      {
        std::lock_guard lock(mutex_);
        received_.push_back(received);
      }
      Reply reply = responder_(received);
      response.status = reply.status;
      if (reply.endless) {
        response.set_chunked_content_provider(
            reply.content_type,
            [this, body = std::move(reply.body), trickle = reply.trickle](std::size_t offset, httplib::DataSink& sink) {
              if (ending_) return false;
              if (trickle.count() == 0) return sink.write(body.data(), body.size());
              // In short naps, so that the fake's end does not wait a whole byte.
              const auto due = std::chrono::steady_clock::now() + trickle;
              while (!ending_ && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
              return !ending_ && sink.write(body.data() + offset % body.size(), 1);
            });
        return;
      }
      if (!reply.chunked) {
        response.set_content(reply.body, reply.content_type.c_str());
        return;
      }
      response.set_chunked_content_provider(
          reply.content_type, [body = std::move(reply.body)](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) {
              sink.write(body.data() + offset, std::min<std::size_t>(body.size() - offset, 40000));
            } else {
              sink.done();
            }
            return true;
          });
    };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    server_.Put(".*", handle);
    server_.Patch(".*", handle);
    server_.Delete(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }

  ~FakeService() {
    ending_ = true;
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  void forget() {
    std::lock_guard lock(mutex_);
    received_.clear();
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& r : received()) out.push_back(r.line());
    return out;
  }

 private:
  Responder responder_;
  std::atomic<bool> ending_{false};
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
};

}  // namespace tavro::testing
