// Uploading one 10 MB screenshot with asc_upload_screenshot, the service
// prescribing 5 parts, against one plain curl PUT of the same bytes; both to
// a fake service on 127.0.0.1. Prints the medians and their ratio.
// The command reads its key from the keyring, so this runs inside the
// throw-away session:  bash tools/with-session.sh build/release/bench/bench_asc_upload
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/base64.hpp"
#include "base/md5.hpp"
#include "commands/command_table.hpp"
#include "fake_service.hpp"
#include "storage/credential_vault.hpp"
#include "test_keys.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// 10 << 20 is 10,485,760 bytes, and it divides evenly by kParts: each part is 2,097,152 bytes, so
// the five operations together cover the whole image with no remainder.
constexpr std::size_t kImageBytes = 10u << 20;
constexpr std::size_t kParts = 5;
// An odd count gives a true middle value: with 7 runs the median is the 4th smallest, at index 3
// after sorting.
constexpr int kRuns = 7;

// Times each call of run on the steady clock, sorts the durations and returns the middle one, so
// one slow outlier run does not move the result.
template <class F>
double median_ms(F&& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// One request carrying all the bytes. POSTFIELDS supplies the body and CUSTOMREQUEST relabels the
// method as PUT. libcurl does not copy POSTFIELDS data, so bytes must outlive curl_easy_perform,
// which it does because the call is synchronous.
bool plain_put(const std::string& url, const std::string& bytes) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bytes.size()));
  // Discards the response body by reporting every byte as consumed; returning less would make
  // libcurl abort the transfer.
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION, +[](char*, std::size_t s, std::size_t n, void*) { return s * n; });
  // "Expect:" with no value removes the Expect: 100-continue header curl adds for large bodies, so
  // the body goes out without waiting for an interim reply.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // Only the transfer result is checked, not the HTTP status.
  const bool ok = curl_easy_perform(easy) == CURLE_OK;
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return ok;
}

}  // namespace

int main() {
  namespace fake = tavro::testing;
  const char* home = std::getenv("HOME");
  // Refuses to run unless HOME lies under a throw-away session folder, because the benchmark
  // writes a credential into the keyring; it exits with 2.
  if (!home || !std::string_view(home).starts_with("/tmp/tavro-session.")) {
    std::fprintf(stderr, "run inside tools/with-session.sh: the benchmark stores an App Store Connect key\n");
    return 2;
  }

  std::string image(kImageBytes, '\0');
  // A deterministic pattern derived from each byte's index, with no randomness, so every run and
  // every build uploads the same bytes.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = char((i * 2654435761u) >> 13);
  // The image is encoded once, outside any timing; the command's measured time includes decoding
  // but not encoding.
  const std::string encoded = tavro::base64_encode(image);

  std::unique_ptr<fake::FakeService> service;
  // The handler reads service through the reference capture. The pointer is set once make_unique
  // returns, before any request can arrive.
  service = std::make_unique<fake::FakeService>([&](const fake::Received& r) -> fake::Reply {
    const std::string line = r.line();
    // The three lookups each answer with one id, whose locale and display type match the command
    // arguments below.
    if (line.find("/appStoreVersions?") != std::string::npos) return {200, R"({"data":[{"id":"V"}]})"};
    if (line.find("/appStoreVersionLocalizations?") != std::string::npos) {
      return {200, R"({"data":[{"id":"L","attributes":{"locale":"en-US"}}]})"};
    }
    if (line.find("/appScreenshotSets?") != std::string::npos) {
      return {200, R"({"data":[{"id":"S","attributes":{"screenshotDisplayType":"APP_IPHONE_67"}}]})"};
    }
    if (line == "POST /v1/appScreenshots") {
      tavro::Json operations = tavro::Json::array();
      // Operation i covers offset i * part. For example, i = 3 starts at 6,291,456 and is
      // 2,097,152 bytes long.
      const std::size_t part = kImageBytes / kParts;
      for (std::size_t i = 0; i < kParts; ++i) {
        operations.push_back(
            {{"method", "PUT"},
             {"url", service->url("/upload/" + std::to_string(i))},
             {"offset", i * part},
             {"length", part},
             {"requestHeaders", tavro::Json::array({{{"name", "Content-Type"}, {"value", "image/png"}}})}});
      }
      return {201, tavro::Json{{"data", {{"id", "SHOT"}, {"attributes", {{"uploadOperations", operations}}}}}}.dump()};
    }
    // Every other request, such as the part PUTs, gets 200 with an empty body.
    return {200, ""};
  });
  ::setenv("TAVRO_ASC_BASE_URL", service->url("/v1").c_str(), 1);
  const std::string credential =
      tavro::Json{{"issuerId", "I"}, {"keyId", "K"}, {"p8", fake::p256_key().pkcs8_pem}}.dump();
  if (!tavro::write_credential("asc", credential)) return 1;

  const std::string args = tavro::Json{
      {"appId", "APP"},
      {"locale", "en-US"},
      {"displayType", "APP_IPHONE_67"},
      {"fileName", "slide-1.png"},
      {"data", encoded}}.dump();
  // ok is combined with &= so that every measurement still completes, and one failed run anywhere
  // makes the process exit with 1.
  bool ok = true;
  const double command_ms = median_ms([&] {
    ok &= tavro::run_command("asc_upload_screenshot", args, tavro::AppHandle{}).ok;
    service->forget();
  });
  const double put_ms = median_ms([&] {
    ok &= plain_put(service->url("/plain"), image);
    service->forget();
  });
  // Decoding and MD5 are timed on their own and printed as pieces of the command's cost.
  const double decode_ms = median_ms([&] { ok &= bool(tavro::base64_decode_text(encoded)); });
  const double md5_ms = median_ms([&] { ok &= tavro::md5_hex(image).size() == 32; });
  (void)tavro::remove_credential("asc");
  if (!ok) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("asc_upload_screenshot, 10 MiB in %zu parts: %.1f ms\n", kParts, command_ms);
  std::printf("one plain curl PUT of the same bytes:      %.1f ms\n", put_ms);
  std::printf("  of the command: base64 decode %.1f ms, MD5 %.1f ms\n", decode_ms, md5_ms);
  // A ratio above 1 means the command took longer than the single PUT.
  std::printf("ratio command / plain PUT: %.2f\n", command_ms / put_ms);
}
