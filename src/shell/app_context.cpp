/*
 * Builds the fixed start-up context: the configuration with one main window, the package facts,
 * the updater settings and the permissions granted to that window. Values come from build-time
 * macros, except that an automation start may take the update endpoint and key from the
 * environment.
 */
#include "shell/app_context.hpp"

#include <cstdlib>

// TAVRO_VERSION, TAVRO_UPDATE_ENDPOINT and TAVRO_UPDATE_PUBKEY come from the
// build (CMakeLists.txt).

namespace tavro {

// In an automation start, a non-empty endpoint variable replaces the whole endpoint list and sets
// overridden. A non-empty key variable replaces the key but leaves overridden as it was. Empty
// variables are ignored.
UpdaterConfig updater_config(bool automation) {
  UpdaterConfig config{{TAVRO_UPDATE_ENDPOINT}, TAVRO_UPDATE_PUBKEY};
  // The key decides what code may replace the program: anything that can set
  // this process's environment must not choose it in a normal start.
  if (!automation) return config;
  if (const char* endpoint = std::getenv("TAVRO_UPDATE_ENDPOINT"); endpoint && *endpoint) {
    config.endpoints = {endpoint};
    config.overridden = true;
  }
  if (const char* key = std::getenv("TAVRO_UPDATE_PUBKEY"); key && *key) config.pubkey = key;
  return config;
}

AppContext build_app_context(AssetTable assets, std::span<const std::uint8_t> window_icon, bool automation) {
  // A version string that does not parse as a semantic version gives a default-constructed
  // SemanticVersion instead of failing.
  AppConfig config{
      .product_name = "Tavro",
      .version = TAVRO_VERSION,
      .semver = parse_semantic_version(TAVRO_VERSION).value_or(SemanticVersion{}),
      .identifier = "com.dunmo.tavro",
      .description = "Desktop editor for app store screenshots",
      .windows = {{.label = "main",
                   .page = "index.html",
                   .title = "Tavro",
                   .width = 1200,
                   .height = 900,
                   .min_width = 900,
                   .min_height = 700}},
      .updater = updater_config(automation),
  };
  PackageInfo package{"tavro", config.product_name, config.version, config.description};

  // The window may call only the listed operations of each service. File access is limited to the
  // home folder and everything below it, and opened URLs to the listed schemes.
  AppCapability capability{
      .window = "main",
      .granted =
          {
              {"app", {"version", "name", "identifier", "bundle_type", "shell_version"}},
              {"path",
               {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
              {"dialog", {"open", "save"}},
              {"fs",
               {"mkdir", "open", "read_file", "read_text_file", "remove_left_over_writes", "write", "write_file",
                "write_png", "write_text_file"}},
              {"image", {"encode_png"}},
              {"opener", {"open_url", "reveal_item_in_dir"}},
              {"updater", {"check", "download", "install", "download_and_install"}},
              {"process", {"restart"}},
          },
      .fs_allow = {"$HOME", "$HOME/**"},
      .opener_allow = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
  return AppContext{std::move(config), std::move(package), assets, window_icon, std::move(capability)};
}

}  // namespace tavro
