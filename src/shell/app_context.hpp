#pragma once
// Everything the program needs to open its window, fixed when it is built:
// configuration, the main window's permission set, the packed interface and
// the window icon.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "shell/asset_table.hpp"
#include "shell/semver.hpp"

namespace tavro {

struct WindowConfig {
  std::string label;
  std::string page;
  std::string title;
  int width;
  int height;
  int min_width;
  int min_height;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  // The endpoint came from the environment: only then may it, and packages
  // on its origin, be reached over plain http.
  bool overridden = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  SemanticVersion semver;
  std::string identifier;
  std::string description;
  std::vector<WindowConfig> windows;
  UpdaterConfig updater;
};

struct PackageInfo {
  std::string name;  // the package name, the product word in lower case
  std::string product_name;
  std::string version;
  std::string description;
};

// What the window may call of the shell's own services, by service name.
struct AppCapability {
  std::string window;
  std::map<std::string, std::set<std::string>> granted;
  std::vector<std::string> fs_allow;      // "$HOME" patterns; "**" matches any rest
  std::vector<std::string> opener_allow;  // URL patterns; "*" matches any rest
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  AssetTable assets;
  std::span<const std::uint8_t> window_icon;  // 32 x 32 RGBA, rows top to bottom
  AppCapability capability;
};

inline constexpr int kWindowIconSize = 32;

// Update endpoint and key: build settings (the CMake cache variables of the
// same names); in an --automation start only, the environment's
// TAVRO_UPDATE_ENDPOINT and TAVRO_UPDATE_PUBKEY replace them, so tests can
// bring their own server and key.
UpdaterConfig updater_config(bool automation);

AppContext build_app_context(AssetTable assets, std::span<const std::uint8_t> window_icon, bool automation);

}  // namespace tavro
