#pragma once
// The user's temporary folder, and private folders inside it for files that
// live only while one operation runs.
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace tavro::platform {

// $TMPDIR when set and not empty, otherwise /tmp (the system's temporary
// folder on Windows). Looked up on every call: nothing is cached.
std::filesystem::path temp_folder();

// A new folder in the temporary folder that only this user can enter, named
// `prefix` and a random part, removed with everything in it when the value
// goes away. The temporary folder is shared with every other user here, so a
// fixed file name directly inside it could be taken over by anyone else.
class PrivateTempFolder {
 public:
  static Result<PrivateTempFolder> create(const std::string& prefix);
  ~PrivateTempFolder();
  PrivateTempFolder(PrivateTempFolder&& other) noexcept;
  PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace tavro::platform
