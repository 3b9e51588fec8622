/*
 * Checks for, downloads and installs updates of the running program. check_for_update asks the
 * endpoints in turn, and read_update_manifest makes the first readable reply an UpdateOffer only
 * when its version ranks above the running one. download_update streams that offer's package into
 * a hidden temporary file beside the executable, holding it to a size limit, then verifies its
 * minisign signature; install_update renames the verified file over the executable. StagedUpdate
 * owns the temporary file and unlinks it unless it is released after the rename, so a failed
 * download leaves no file behind.
 */
#include "shell/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "base/base64.hpp"
#include "base/files.hpp"
#include "base/http_client.hpp"
#include "base/json_read.hpp"
#include "base/unique_fd.hpp"
#include "shell/minisign.hpp"
#include "shell/semver.hpp"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Guards the disk when neither the manifest nor the server says how large
// the package is.
constexpr std::uint64_t kLargestPackage = 1ull << 30;
// Progress is reported in steps of at least this many bytes, so a large
// package does not become thousands of events.
constexpr std::uint64_t kProgressStep = 64 * 1024;
// The download's deadline gives a package whose size was not announced the
// time of one this large (about three times the program today).
constexpr std::uint64_t kUnannouncedPackageBytes = 64ull << 20;

// Keeps a server's long reply from filling an error message: only its first 200 bytes are kept.
std::string shortened(std::string text) {
  if (text.size() > 200) text.resize(200);
  return text;
}

std::string remote_failure(const char* step, const HttpResponse& response) {
  return std::string(step) + " " + response.status_line() + ": " + shortened(response.text());
}

std::unexpected<CommandError> bad_manifest(const std::string& why) { return fail("update manifest: " + why); }

// Plain http is spoken only to an endpoint that came from the environment
// (tests, a developer's own server) and to packages on that same origin.
bool package_address_allowed(const UpdaterConfig& config, std::string_view endpoint, std::string_view url) {
  // https passes for any origin; plain http passes only when the configuration was overridden and
  // the package shares the endpoint's exact origin.
  const std::string origin = url_origin(url);
  if (origin.starts_with("https://")) return true;
  return config.overridden && origin.starts_with("http://") && origin == url_origin(endpoint);
}

void trust_endpoint(HttpClient& client, const UpdaterConfig& config, std::string_view endpoint) {
  if (config.overridden) client.trust_plain_http(endpoint);
}

// The header must be all digits; a missing, malformed or overflowing value gives nullopt, and the
// download then counts the size as unannounced.
std::optional<std::uint64_t> content_length(const HttpResponse& head) {
  auto value = head.header("Content-Length");
  if (!value) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return length;
}

// write may take fewer bytes than offered, so the loop resumes from where it stopped and retries
// on EINTR; on failure errno is left for the caller's message.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

}  // namespace

// Chosen at compile time; it names the entry of the manifest's `platforms` that this build reads.
std::string_view update_platform() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(_WIN32)
  return "windows-x86_64";
#else
#error "no update platform name for this target"
#endif
}

void to_json(Json& out, const UpdateOffer& offer) {
  out = Json::object();
  out["version"] = offer.version;
  out["currentVersion"] = offer.current_version;
}

// The event kinds become the "Started", "Progress" and "Finished" objects; contentLength is
// included only when the server announced one.
void to_json(Json& out, const DownloadEvent& event) {
  out = Json::object();
  switch (event.kind) {
    case DownloadEvent::Kind::started:
      out["type"] = "Started";
      if (event.content_length) out["contentLength"] = *event.content_length;
      break;
    case DownloadEvent::Kind::progress:
      out["type"] = "Progress";
      out["chunkLength"] = event.chunk_length;
      break;
    case DownloadEvent::Kind::finished:
      out["type"] = "Finished";
      break;
  }
}

Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view text, const UpdaterConfig& config,
                                                        std::string_view endpoint, std::string_view current_version) {
  // Every field is checked before the versions are compared, so a malformed manifest is an error
  // even when it would offer nothing new.
  auto manifest = parse_json(text);
  if (!manifest) return bad_manifest(manifest.error().message);
  auto version = json_string_member(*manifest, "version");
  if (!version) return bad_manifest("missing `version`");
  auto offered = parse_semantic_version(*version);
  if (!offered) return bad_manifest("`version` " + *version + " is not a semantic version");
  const JsonValue* platforms = json_member(*manifest, "platforms");
  if (!platforms || !platforms->is_object()) return bad_manifest("missing `platforms`");
  const std::string platform(update_platform());
  const JsonValue* entry = json_member(*platforms, platform.c_str());
  if (!entry || !entry->is_object()) return bad_manifest("no package for " + platform);
  auto url = json_string_member(*entry, "url");
  if (!url) return bad_manifest("missing `url` of the " + platform + " package");
  if (!package_address_allowed(config, endpoint, *url)) return bad_manifest("the package address must use https");
  auto signature_base64 = json_string_member(*entry, "signature");
  if (!signature_base64) return bad_manifest("missing `signature` of the " + platform + " package");
  auto signature = base64_decode_text(*signature_base64);
  if (!signature) return bad_manifest("`signature`: base64 decode: " + signature.error().message);
  // The signature is only parsed here, so a malformed one is refused before any download; checking
  // it against the package comes after the download.
  if (auto parsed = parse_minisign_signature(*signature); !parsed) {
    return bad_manifest("`signature`: " + parsed.error().message);
  }
  std::optional<std::uint64_t> size;
  if (const JsonValue* value = json_member(*entry, "size")) {
    if (!value->is_number_unsigned()) return bad_manifest("`size` must be a whole number of bytes");
    size = value->get<std::uint64_t>();
  }

  auto current = parse_semantic_version(current_version);
  // A running version that does not parse is a failure, not "no update".
  if (!current) return fail("the running version " + std::string(current_version) + " is not a semantic version");
  // An offered version equal to or below the running one gives an empty offer: 1.2.0 against a
  // running 1.2.0-beta is offered, 1.2.0 against 1.2.0 is not.
  if (compare_versions(*offered, *current) <= 0) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(
      UpdateOffer{*version, std::string(current_version), *url, std::move(*signature), size});
}

Result<std::optional<UpdateOffer>> check_for_update(const UpdaterConfig& config, std::string_view current_version) {
  // Without a key nothing could ever be installed, so nothing is offered.
  if (auto key = parse_minisign_public_key(config.pubkey); !key) return std::unexpected(key.error());
  // Past this check the loop runs at least once, so `last` holds an error whenever the loop ends
  // without returning.
  if (config.endpoints.empty()) return fail("no update endpoint is configured");
  std::optional<CommandError> last;
  for (const auto& endpoint : config.endpoints) {
    // Each endpoint gets a fresh client whose reply is capped at kSmallReplyBytes.
    HttpClient client({.max_reply_bytes = kSmallReplyBytes});
    trust_endpoint(client, config, endpoint);
    auto response = client.send({.method = "GET", .url = endpoint, .headers = {{"Accept", "application/json"}}});
    if (!response) {
      last = response.error();
      continue;
    }
    // 204 means there is no update and ends the search, without asking the remaining endpoints.
    if (response->status == 204) return std::optional<UpdateOffer>();
    // Transport failures, error statuses and unreadable bodies move on to the next endpoint; only
    // the last of them is reported.
    if (!response->ok()) {
      last = CommandError{remote_failure("Update check", *response)};
      continue;
    }
    if (response->body_error) {
      last = CommandError{*response->body_error};
      continue;
    }
    // The first readable reply decides: a bad manifest here is returned, not skipped.
    return read_update_manifest(response->body, config, endpoint, current_version);
  }
  return std::unexpected(*last);
}

// The file this object held is removed first, then the other's path is taken and emptied, so only
// one owner ever unlinks it.
StagedUpdate& StagedUpdate::operator=(StagedUpdate&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

StagedUpdate::~StagedUpdate() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

Result<StagedUpdate> download_update(const UpdaterConfig& config, const UpdateOffer& offer, const fs::path& executable,
                                     const DownloadEvents& on_event) {
  auto key = parse_minisign_public_key(config.pubkey);
  if (!key) return std::unexpected(key.error());
  auto signature = parse_minisign_signature(offer.signature);
  if (!signature) return fail("update signature: " + signature.error().message);
  // The first endpoint is the origin a plain http package must share; with no endpoint configured,
  // only https packages pass.
  const std::string endpoint = config.endpoints.empty() ? std::string() : config.endpoints.front();
  if (!package_address_allowed(config, endpoint, offer.url)) {
    return fail("update package: the package address must use https");
  }

  // Beside the executable, so the final rename stays on one file system.
  const fs::path folder = executable.has_parent_path() ? executable.parent_path() : fs::path(".");
  // An executable /opt/x/app gives /opt/x/.app.update-XXXXXX; mkostemp replaces the Xs in place in
  // `pattern`, which is why its buffer is passed writable.
  const std::string name = std::string(".").append(executable.filename().string()).append(".update-XXXXXX");
  std::string pattern = (folder / name).string();
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return fail("update package: cannot write to " + folder.string() + ": " + errno_text(errno));
  }
  // From here on every early return unlinks the partial file through the StagedUpdate destructor.
  StagedUpdate staged{fs::path(pattern)};

  // An announced size is both the ceiling here and the exact length required after the download;
  // an unannounced package may reach 1 GiB.
  const std::uint64_t limit = offer.size.value_or(kLargestPackage);
  const std::string too_large =
      offer.size ? "update package: larger than the " + std::to_string(*offer.size) + " bytes announced"
                 : "update package: larger than " + std::to_string(kLargestPackage) + " bytes";
  std::uint64_t received = 0, pending = 0;
  std::optional<std::string> refusal;
  BodyReceiver receiver{
      .begin =
          [&](const HttpResponse& head) {
            if (!head.ok()) return false;
            const auto announced = content_length(head);
            // An announced length over the limit does not end the head: the refusal is recorded
            // and the first piece then returns false.
            if (announced && *announced > limit) refusal = too_large;
            on_event({DownloadEvent::Kind::started, announced, 0});
            return true;
          },
      .piece =
          [&](std::string_view piece) {
            if (refusal) return false;
            // Measured against the room left, so nothing overflows: received never exceeds limit,
            // so limit - received cannot wrap.
            if (piece.size() > limit - received) {
              refusal = too_large;
              return false;
            }
            if (!write_all(fd.get(), piece)) {
              refusal = "update package: write " + staged.path().string() + ": " + errno_text(errno);
              return false;
            }
            received += piece.size();
            pending += piece.size();
            // Pieces add up until at least 64 KiB: three pieces of 30 KiB give one event of 90
            // KiB, then counting starts again.
            if (pending >= kProgressStep) {
              on_event({DownloadEvent::Kind::progress, std::nullopt, pending});
              pending = 0;
            }
            return true;
          },
  };
  HttpClient client;
  trust_endpoint(client, config, endpoint);
  auto response = client.send({.method = "GET",
                               .url = offer.url,
                               .headers = {{"Accept", "application/octet-stream"}},
                               .expected_reply_bytes = offer.size.value_or(kUnannouncedPackageBytes)},
                              receiver);
  if (!response) return std::unexpected(response.error());
  // A refusal recorded by the receiver is reported ahead of the response's status and body error.
  if (refusal) return fail(*refusal);
  if (!response->ok()) return fail(remote_failure("Update download", *response));
  if (response->body_error) return fail(*response->body_error);
  // With a size announced, a short package fails as well as a long one.
  if (offer.size && received != *offer.size) {
    return fail("update package: " + std::to_string(received) + " bytes, not the " + std::to_string(*offer.size) +
                " bytes announced");
  }
  // The bytes reach the disk and the descriptor is closed before verification reads the file by
  // its path; release() hands the descriptor to close, so UniqueFd does not close it again.
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    return fail("update package: write " + staged.path().string() + ": " + errno_text(errno));
  }
  // The bytes left below one step are reported before Finished, so the progress events add up to
  // the bytes received.
  if (pending > 0) on_event({DownloadEvent::Kind::progress, std::nullopt, pending});
  on_event({DownloadEvent::Kind::finished, std::nullopt, 0});

  // The signature is checked only after the file is complete and on disk; a mismatch returns with
  // the file still owned by `staged`, which unlinks it.
  if (auto verified = verify_minisign_file(*key, *signature, staged.path()); !verified) {
    return fail("update signature: " + verified.error().message);
  }
  return staged;
}

Result<void> install_update(StagedUpdate staged, const fs::path& executable) {
  struct stat info {};
  // The new file takes the executable's permission bits (07777 keeps setuid, setgid and sticky),
  // or 0755 when the executable cannot be examined.
  const mode_t mode = ::stat(executable.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0755;
  // rename swaps the file in one step within one folder, which the staging beside the executable
  // provides.
  if (::chmod(staged.path().c_str(), mode) != 0 || ::rename(staged.path().c_str(), executable.c_str()) != 0) {
    return fail("install update: " + executable.string() + ": " + errno_text(errno));
  }
  // The temporary name is gone after the rename, and release() drops it, so the destructor unlinks
  // nothing.
  staged.release();
  // The rename is durable once the folder's entry is on disk.
  const fs::path folder = executable.has_parent_path() ? executable.parent_path() : fs::path(".");
  UniqueFd entry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened or synced does not fail the install: the rename has already
  // happened.
  if (entry.get() >= 0) ::fsync(entry.get());
  return {};
}

}  // namespace tavro
