#include "shell/permissions.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iterator>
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

// The path as the system walks it: every name looked at in turn, a link
// followed where it stands (its target read on from the folder that holds
// it), ".." taken from the real folder reached so far. Names from the first
// one that does not exist on are kept as written, for the operation to
// create; nothing lies below such a name, so a ".." after it cannot be
// walked and is answered as the system answers it (no such file or folder)
// rather than folded away as text, which would skip a link behind it. A
// name the system cannot look at ends the resolving with its reason. Either
// way the scope is still decided, so that a path inside it is answered with
// the reason and only one outside it is forbidden.
ScopedPath resolve_as_walked(const std::filesystem::path& requested) {
  namespace fs = std::filesystem;
  // The system's own bound on links in one walk.
  constexpr int kMostLinks = 40;
  std::deque<fs::path> names;
  for (auto part = std::next(requested.begin()); part != requested.end(); ++part) names.push_back(*part);
  fs::path resolved = requested.root_path();
  fs::path missing;  // the names from the first that does not exist on
  std::error_code unreachable;
  int links = 0;
  while (!names.empty()) {
    fs::path name = std::move(names.front());
    names.pop_front();
    if (!unreachable && name == "..") {
      if (missing.empty()) {
        resolved = resolved.parent_path();
        continue;
      }
      unreachable = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (unreachable || !missing.empty()) {
      missing /= name;
      continue;
    }
    if (name.empty() || name == ".") continue;
    const fs::path next = resolved / name;
    std::error_code ec;
    const auto status = fs::symlink_status(next, ec);
    if (status.type() == fs::file_type::not_found) {
      missing = name;
      continue;
    }
    if (!ec && fs::is_symlink(status)) {
      if (++links > kMostLinks) ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      fs::path target = ec ? fs::path() : fs::read_symlink(next, ec);
      if (!ec) {
        for (auto part = target.end(); part != target.begin();) {
          --part;
          if (!part->has_root_directory() && !part->has_root_name()) names.push_front(*part);
        }
        if (target.is_absolute()) resolved = target.root_path();
        continue;
      }
    }
    if (ec) {
      unreachable = ec;
      missing = name;
      continue;
    }
    resolved = next;
  }
  return ScopedPath{missing.empty() ? resolved : resolved / missing, unreachable};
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
  ScopedPath scoped = resolve_as_walked(requested);
  std::error_code home_ec;
  auto canonical_home = std::filesystem::weakly_canonical(home, home_ec);
  if (home_ec) canonical_home = home.lexically_normal();
  const auto in_scope = [&](const std::filesystem::path& candidate, const std::filesystem::path& base) {
    return std::any_of(capability.fs_allow.begin(), capability.fs_allow.end(),
                       [&](const std::string& pattern) { return path_matches(candidate, pattern, base); });
  };
  // Past a name the system could not walk the rest is text: placed by where
  // it reads, dots folded, while the answer names it as it was asked for.
  const std::filesystem::path placed = scoped.unreachable ? scoped.path.lexically_normal() : scoped.path;
  if (in_scope(placed, canonical_home)) return scoped;
  // A folder chosen in a save or export dialog lands here: the text says why.
  // A path that reads as inside the home folder went out through a link on
  // it (a picture folder on another disk): the text says where it leads.
  const std::filesystem::path written = requested.lexically_normal();
  if (in_scope(written, home.lexically_normal()) || in_scope(written, canonical_home)) {
    return fail("forbidden path: " + shown + " (a link on the way leads to " + placed.string() +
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
