/*
 * Turns the outcome of the adb search into a text report: where it looked when nothing was found,
 * or adb's location, version and `adb devices` output when it was. emulator_diagnostics always
 * answers a report, never an error.
 */
#include "base/utf8.hpp"
#include "emulator/adb.hpp"
#include "platform/android_sdk.hpp"

namespace tavro {

std::string adb_diagnostics(const Result<std::optional<Adb>>& found) {
  std::string text;
  if (!found || !*found) {
    // A failed search and an adb that is simply absent both take this branch; only the failure
    // carries its own message.
    text += "ADB: " + (found ? std::string("not found") : found.error().message) + "\n";
    text += "Checked: PATH, ANDROID_HOME, ANDROID_SDK_ROOT\n";
    for (const auto& candidate : standard_adb_paths()) {
      text += "  - " + platform::path_utf8(candidate) +
              " (exists: " + (something_exists_at(candidate) ? "true" : "false") + ")\n";
    }
    return text;
  }

  const Adb& adb = **found;
  text += "ADB: " + adb.location + "\n";
  if (auto version = run_adb(adb, {"version"}, adb.limits.quick)) {
    const std::string decoded = adb_said(version->out);
    // Only the first line of `adb version` is kept, trimmed; a version run that could not run at
    // all adds no line.
    const std::string_view first = std::string_view(decoded).substr(0, decoded.find('\n'));
    text += "Version: " + std::string(trim_space(first)) + "\n";
  }
  text += "\n--- adb devices ---\n";
  if (auto devices = run_adb(adb, {"devices"}, adb.limits.slow)) {
    text += adb_said(devices->out);
    // A run that failed says why on its standard error, which a run that
    // worked fills with notices of its server.
    if (devices->status != 0) {
      if (!text.ends_with('\n')) text += '\n';
      text += "Exit status: " + std::to_string(devices->status) + "\n" + adb_said(devices->err);
      if (!text.ends_with('\n')) text += '\n';
    }
  } else {
    text += "error: " + devices.error().text + "\n";
  }
  return text;
}

Result<std::string> emulator_diagnostics() { return adb_diagnostics(find_adb()); }

}  // namespace tavro
