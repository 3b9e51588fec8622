#include "shell/permissions.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/ascii.hpp"

namespace tavro {
namespace {

bool path_matches(const std::filesystem::path& path, const std::string& pattern, const std::filesystem::path& home) {
  std::string expanded = pattern;
  if (expanded.starts_with("$HOME")) expanded = home.string() + expanded.substr(5);
  const std::string text = path.string();
  if (expanded.ends_with("/**")) {
    const std::string base = expanded.substr(0, expanded.size() - 2);  // keeps the "/"
    return text.size() > base.size() && text.starts_with(base);
  }
  return text == expanded;
}

// Links and dots resolved up to the first name that does not exist, the rest
// taken as written (as the system would meet it: nothing there to follow).
// A name the system cannot look at ends the resolving there too, and its
// reason is kept: the scope is still decided, so that a path inside it is
// answered with the system's reason and only one outside it is forbidden.
ScopedPath resolve_as_far_as_possible(const std::filesystem::path& requested) {
  std::filesystem::path existing;
  auto part = requested.begin();
  std::error_code unreachable;
  for (; part != requested.end(); ++part) {
    std::filesystem::path next = existing / *part;
    std::error_code ec;
    const auto status = std::filesystem::status(next, ec);
    if (status.type() == std::filesystem::file_type::not_found) break;
    if (ec) {
      unreachable = ec;
      break;
    }
    existing = std::move(next);
  }
  std::filesystem::path resolved = existing;
  if (!existing.empty()) {
    std::error_code ec;
    resolved = std::filesystem::canonical(existing, ec);
    if (ec) {
      resolved = existing;
      if (!unreachable) unreachable = ec;
    }
  }
  for (; part != requested.end(); ++part) resolved /= *part;
  return ScopedPath{resolved.lexically_normal(), unreachable};
}

}  // namespace

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

Result<void> check_operation(const AppCapability& capability, const PageCaller& caller, std::string_view service,
                             std::string_view operation) {
  const std::string name = std::string(service) + "." + std::string(operation);
  if (caller.window_label != capability.window || !caller.packed_page) {
    return fail(name + " not allowed for this page");
  }
  auto it = capability.granted.find(std::string(service));
  if (it == capability.granted.end() || !it->second.contains(std::string(operation))) {
    return fail(name + " not allowed");
  }
  return {};
}

Result<ScopedPath> check_fs_path(const AppCapability& capability, std::string_view path,
                                 const std::filesystem::path& home) {
  const std::string shown(path);
  if (path.empty() || path.find('\0') != std::string_view::npos) return fail("forbidden path: " + shown);
  std::filesystem::path requested(path);
  if (!requested.is_absolute()) return fail("forbidden path: " + shown + " (not an absolute path)");
  ScopedPath scoped = resolve_as_far_as_possible(requested);
  std::error_code home_ec;
  auto canonical_home = std::filesystem::weakly_canonical(home, home_ec);
  if (home_ec) canonical_home = home.lexically_normal();
  const auto in_scope = [&](const std::filesystem::path& candidate, const std::filesystem::path& base) {
    return std::any_of(capability.fs_allow.begin(), capability.fs_allow.end(),
                       [&](const std::string& pattern) { return path_matches(candidate, pattern, base); });
  };
  if (in_scope(scoped.path, canonical_home)) return scoped;
  // A folder chosen in a save or export dialog lands here: the text says why.
  // A path that reads as inside the home folder went out through a link on
  // it (a picture folder on another disk): the text says where it leads.
  const std::filesystem::path written = requested.lexically_normal();
  if (in_scope(written, home.lexically_normal()) || in_scope(written, canonical_home)) {
    return fail("forbidden path: " + shown + " (a link on the way leads to " + scoped.path.string() +
                ", and Tavro reads and writes files only inside the home folder " + home.string() + ")");
  }
  return fail("forbidden path: " + shown + " (Tavro reads and writes files only inside the home folder " +
              home.string() + ")");
}

Result<void> check_url(const AppCapability& capability, std::string_view url) {
  // Schemes are case-insensitive; the rest is matched as written.
  std::string normalized(url);
  const auto colon = normalized.find(':');
  if (colon != std::string::npos) {
    std::transform(normalized.begin(), normalized.begin() + static_cast<std::ptrdiff_t>(colon), normalized.begin(),
                   [](char c) { return ascii_lower(c); });
  }
  const bool has_control =
      std::any_of(normalized.begin(), normalized.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  if (!has_control) {
    for (const auto& pattern : capability.opener_allow) {
      if (pattern.ends_with('*') ? normalized.starts_with(pattern.substr(0, pattern.size() - 1))
                                 : normalized == pattern) {
        return {};
      }
    }
  }
  return fail("not allowed to open url " + std::string(url));
}

}  // namespace tavro
