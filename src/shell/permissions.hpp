#pragma once
// Decisions on the page's calls of the shell's own services ("plugin:fs|...").
// The program's 25 commands are not decided here: they are always answered
// for the packed page.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"
#include "shell/app_context.hpp"

namespace tavro {

struct PageCaller {
  std::string window_label;
  bool packed_page;  // the page was served from the packed interface
};

Result<void> check_operation(const AppCapability& capability, const PageCaller& caller, std::string_view service,
                             std::string_view operation);

// A path inside the file scope: resolved as far as the system could look.
// `unreachable` is the system's reason when a name on the way could not be
// looked at (a name too long, a link loop, a folder without permission); the
// operation then answers with it and touches nothing.
struct ScopedPath {
  std::filesystem::path path;
  std::error_code unreachable;
};

// The path the file operation may touch, with ".." and links resolved, or the
// refusal ("forbidden path", naming the home folder) when it lies outside the
// scope. Only absolute paths are accepted.
Result<ScopedPath> check_fs_path(const AppCapability& capability, std::string_view path,
                                 const std::filesystem::path& home);

Result<void> check_url(const AppCapability& capability, std::string_view url);

// The user's home folder as the fs scope means it ($HOME, else the passwd entry).
std::filesystem::path home_folder();

}  // namespace tavro
