#pragma once
// Where adb lives on this system: the name the program search looks for, its
// place inside an SDK folder, and the folders the SDK's own installer uses for
// this user.
#include <array>
#include <filesystem>
#include <string>

namespace tavro::platform {

// The bare program name handed to the system's program search.
std::string adb_program_name();

// adb inside the SDK folder `root` (`root/platform-tools/adb`).
std::filesystem::path sdk_adb_path(const std::string& root);

// The two standard install places of adb for this user, always both, in the
// order they are tried. A variable they are built from that is unset counts as
// empty, which leaves a relative path.
std::array<std::filesystem::path, 2> standard_adb_paths();

}  // namespace tavro::platform
