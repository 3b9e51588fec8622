#pragma once
#include <string>

#include "lib/result.hpp"

namespace tavro {
// The answer of a command whose body is not part of this build yet.
inline std::unexpected<CommandError> not_available(const std::string& command) {
  return fail(command + " is not available in this build");
}
}  // namespace tavro
