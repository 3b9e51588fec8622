#pragma once
// The updater: asks the update endpoint for its manifest, offers a version
// newer than the running one, downloads that version's package beside the
// executable, checks its signature against the built-in key and only then
// puts it in the executable's place with one rename.
//
// The manifest (JSON; members not named here are ignored):
//   { "version": "0.2.0",
//     "platforms": { "linux-x86_64": { "url": "https://…/tavro", "signature": "<base64 of the .minisig file>",
//                                      "size": 31457280 } } }
// `size` (bytes) is optional; when given, the package must be exactly that long.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/app_context.hpp"

namespace tavro {

// This build's key in the manifest's `platforms`, as "linux-x86_64".
std::string_view update_platform();

struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string url;
  std::string signature;  // the signature file's text
  std::optional<std::uint64_t> size;
};

// What the page sees of an offer: `version` and `currentVersion`.
void to_json(Json& out, const UpdateOffer& offer);

// The manifest's answer for this platform: an offer when it names a version
// above the running one, nothing when it does not; an error when it is not
// a usable manifest. `endpoint` is the address it came from.
Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view text, const UpdaterConfig& config,
                                                        std::string_view endpoint, std::string_view current_version);

// Asks the configured endpoint: 204 means no update, any other status
// outside 2xx fails.
Result<std::optional<UpdateOffer>> check_for_update(const UpdaterConfig& config, std::string_view current_version);

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind;
  std::optional<std::uint64_t> content_length;  // started: the size the server announced, when it did
  std::uint64_t chunk_length = 0;               // progress: bytes received since the last event
};

// {"type":"Started","contentLength":…}, {"type":"Progress","chunkLength":…}, {"type":"Finished"}
void to_json(Json& out, const DownloadEvent& event);

using DownloadEvents = std::function<void(const DownloadEvent&)>;

// A downloaded package whose signature verified, waiting beside the
// executable; removed when dropped without being installed.
class StagedUpdate {
 public:
  explicit StagedUpdate(std::filesystem::path path) : path_(std::move(path)) {}
  StagedUpdate(StagedUpdate&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagedUpdate& operator=(StagedUpdate&& other) noexcept;
  StagedUpdate(const StagedUpdate&) = delete;
  StagedUpdate& operator=(const StagedUpdate&) = delete;
  ~StagedUpdate();

  const std::filesystem::path& path() const { return path_; }
  // The file now belongs elsewhere (it was renamed into place).
  void release() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// Events arrive in order: Started, any number of Progress, Finished (after the
// last byte, before the signature check). Nothing is left behind on failure.
Result<StagedUpdate> download_update(const UpdaterConfig& config, const UpdateOffer& offer,
                                     const std::filesystem::path& executable, const DownloadEvents& on_event);

// Renames the package over the executable, with the executable's permissions;
// a running program keeps the file it started from.
Result<void> install_update(StagedUpdate staged, const std::filesystem::path& executable);

}  // namespace tavro
