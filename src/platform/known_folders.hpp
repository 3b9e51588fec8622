#pragma once
// Folders the operating system names for the current user.
#include <filesystem>
#include <optional>

namespace tavro::platform {

// The per-user folder for application data that follows the user (the
// roaming profile on Windows, the XDG data home elsewhere); none when the
// system cannot name one.
std::optional<std::filesystem::path> roaming_app_data_dir();

}  // namespace tavro::platform
