#pragma once
// Where adb lives on this system: the name the program search looks for, its
// place inside an SDK folder, and the folders the SDK's own installer uses for
// this user.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace tavro::platform {

// The bare program name handed to the system's program search.
std::string adb_program_name();

// The SDK folder an environment variable names (its name is ASCII), read in
// the system's own encoding of file names; none when the variable is unset.
std::optional<std::filesystem::path> sdk_root_variable(const char* name);

// adb inside the SDK folder `root` (`root/platform-tools/adb`).
std::filesystem::path sdk_adb_path(const std::filesystem::path& root);

// A path as UTF-8 text, the form a program location is kept in.
std::string path_utf8(const std::filesystem::path& path);

// The two standard install places of adb for this user, always both, in the
// order they are tried. A variable they are built from that is unset counts as
// empty, which leaves a relative path.
std::array<std::filesystem::path, 2> standard_adb_paths();

}  // namespace tavro::platform
