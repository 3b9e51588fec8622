#pragma once
// The operating system's credential store: one secret text per service and
// account. A missing entry is an answer of its own (none / false), never an
// error; every error is a display text the user may see, and none of them
// carries the secret.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavro::platform {

Result<std::optional<std::string>> credential_store_read(std::string_view service, std::string_view account);

// Creates the entry or replaces its secret; on failure an earlier secret stays.
Result<void> credential_store_write(std::string_view service, std::string_view account, std::string_view secret);

// False when there was no entry.
Result<bool> credential_store_remove(std::string_view service, std::string_view account);

// The two kinds of store failure the user can be shown.
inline std::unexpected<CommandError> store_unreachable(const std::string& detail) {
  return fail("Couldn't access platform secure storage: " + detail);
}
inline std::unexpected<CommandError> store_failure(const std::string& detail) {
  return fail("Platform secure storage failure: " + detail);
}

}  // namespace tavro::platform
