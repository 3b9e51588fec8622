#include <stdlib.h>

#include <cerrno>

#include "base/files.hpp"
#include "platform/temp_folder.hpp"

namespace tavro::platform {

std::filesystem::path temp_folder() {
  const char* value = std::getenv("TMPDIR");
  if (value != nullptr && *value != '\0') return value;
  return "/tmp";
}

Result<PrivateTempFolder> PrivateTempFolder::create(const std::string& prefix) {
  // mkdtemp makes the folder with mode 0700 and never reuses an existing name.
  std::string name = (temp_folder() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) return fail(errno_text(errno));
  return PrivateTempFolder(std::move(name));
}

}  // namespace tavro::platform
