#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "base/app_handle.hpp"
#include "base/result.hpp"

namespace tavro {

// The largest session text written or read: a file larger than this was
// never written by the program and is set aside unread.
inline constexpr std::size_t kMostSessionBytes = 256 * 1024 * 1024;

// Whether this window has the data folder's session ("own") or another
// running window does ("taken"). The commands below answer only for the
// window that has it; the others fail. A data folder that cannot be made
// fails with its path and the system's reason.
Result<std::string> claim_autosave(const AppHandle& app);
Result<std::optional<std::string>> read_autosave(const AppHandle& app);
Result<void> write_autosave(const AppHandle& app, std::string json);
Result<void> clear_autosave(const AppHandle& app);
// Moves a stored session the interface cannot read out of the way, beside it
// under a name of its own, so that the next save does not overwrite it. The
// new file name, or none when there is no stored session.
Result<std::optional<std::string>> set_aside_autosave(const AppHandle& app);

}  // namespace tavro
