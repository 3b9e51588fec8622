/*
 * Declares storing, loading, checking and clearing one credential text per kind; a load may answer
 * none.
 */
#pragma once
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace tavro {

Result<void> save_credential(std::string kind, std::string data);
Result<std::optional<std::string>> load_credential(std::string kind);
Result<bool> has_credential(std::string kind);
Result<void> clear_credential(std::string kind);

}  // namespace tavro
