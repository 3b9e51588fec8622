#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavro {

// The native operations on one entry of the credential store, by kind
// ("asc", "play", "translate"). read_credential is also what the network
// commands call, from their worker threads, to get their own credential.
Result<std::optional<std::string>> read_credential(std::string_view kind);
Result<void> write_credential(std::string_view kind, std::string_view text);
Result<void> remove_credential(std::string_view kind);

Result<void> save_credential(std::string kind, std::string data);
Result<std::optional<std::string>> load_credential(std::string kind);
Result<bool> has_credential(std::string kind);
Result<void> clear_credential(std::string kind);

}  // namespace tavro
