#pragma once
#include <optional>
#include <string>

#include "base/app_handle.hpp"
#include "base/result.hpp"

namespace tavro {

Result<std::optional<std::string>> read_autosave(const AppHandle& app);
Result<void> write_autosave(const AppHandle& app, std::string json);
Result<void> clear_autosave(const AppHandle& app);
// Moves a stored session the interface cannot read out of the way, beside it
// under a name of its own, so that the next save does not overwrite it. The
// new file name, or none when there is no stored session.
Result<std::optional<std::string>> set_aside_autosave(const AppHandle& app);

}  // namespace tavro
