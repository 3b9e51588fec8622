/*
 * Declares reading, writing and clearing autosaved text; a read can answer none, distinct from an
 * error.
 */
#pragma once
#include <optional>
#include <string>

#include "lib/app_handle.hpp"
#include "lib/result.hpp"

namespace tavro {

Result<std::optional<std::string>> read_autosave(const AppHandle& app);
Result<void> write_autosave(const AppHandle& app, std::string json);
Result<void> clear_autosave(const AppHandle& app);

}  // namespace tavro
