#include <thread>

#include "base/base64.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "emulator/adb.hpp"
#include "platform/temp_folder.hpp"

namespace tavro {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr const char* kDeviceFile = "/data/local/tmp/tavro_cap.png";
constexpr const char* kLocalName = "tavro_cap.png";
// Lets the device redraw in the new theme before the screen is taken.
constexpr std::chrono::milliseconds kThemeSettle{800};

bool is_png(std::string_view bytes) { return bytes.size() > kPngSignature.size() && bytes.starts_with(kPngSignature); }

std::string png_data_url(std::string_view bytes) { return "data:image/png;base64," + base64_encode(bytes); }

Result<Adb> platform_adb(const std::string& platform) {
  if (platform == "android") {
    auto adb = find_adb();
    if (!adb) return std::unexpected(adb.error());
    if (*adb) return **adb;
    return fail("ADB not found in PATH or standard locations");
  }
  if (platform == "ios") return fail("iOS Simulator is only available on macOS");
  return fail("Unknown platform: " + platform);
}

// Screencap to a file on the device, pull it into a private folder here,
// remove the device copy; the local copy goes with its folder.
Result<std::string> capture_through_file(const Adb& adb, const std::string& serial) {
  auto folder = platform::PrivateTempFolder::create("tavro-capture-");
  if (!folder) return fail("create temporary folder: " + folder.error().message);
  const std::string local = (folder->path() / kLocalName).string();

  auto screencap = run_adb(adb, {"-s", serial, "shell", "screencap", "-p", kDeviceFile}, adb.limits.slow);
  if (!screencap) return fail("adb shell screencap failed: " + screencap.error().text);
  if (screencap->status != 0) return fail("screencap failed: " + adb_said(screencap->err));

  // The device copy is removed once a pull has run, even one that failed or
  // was ended at its limit; a pull that never started leaves it.
  auto pull = run_adb(adb, {"-s", serial, "pull", kDeviceFile, local}, adb.limits.slow);
  if (!pull && pull.error().kind == platform::ProcessFailure::Kind::not_started) {
    return fail("adb pull failed: " + pull.error().text);
  }
  run_adb(adb, {"-s", serial, "shell", "rm", kDeviceFile}, adb.limits.quick);
  if (!pull) return fail("adb pull failed: " + pull.error().text);
  if (pull->status != 0) return fail("adb pull failed: " + adb_said(pull->err));

  // Whatever adb wrote there is only read when a screenshot can be that large.
  std::error_code unknown_size;
  const auto size = std::filesystem::file_size(local, unknown_size);
  auto bytes = !unknown_size && size > adb.max_output
                   ? fail("adb pull failed: the pulled file is larger than " + platform::describe_size(adb.max_output))
                   : read_whole_file(local);
  std::error_code ignored;
  std::filesystem::remove(local, ignored);
  if (!bytes) return std::unexpected(bytes.error());
  if (!is_png(*bytes)) return fail("Pulled file is not a valid PNG \u2014 screen may be locked");
  return png_data_url(*bytes);
}

}  // namespace

void to_json(Json& out, const ThemedCapture& capture) { out = Json{{"light", capture.light}, {"dark", capture.dark}}; }

Result<std::string> capture_device_screen(const Adb& adb, const std::string& serial) {
  auto direct = run_adb(adb, {"-s", serial, "exec-out", "screencap", "-p"}, adb.limits.slow);
  if (!direct) return fail("adb exec-out failed: " + direct.error().text);
  if (is_png(direct->out)) return png_data_url(direct->out);
  return capture_through_file(adb, serial);
}

void set_night_mode(const Adb& adb, const std::string& serial, std::string_view mode) {
  run_adb(adb, {"-s", serial, "shell", "cmd", "uimode", "night", std::string(mode)}, adb.limits.quick);
}

Result<ThemedCapture> capture_light_and_dark(const Adb& adb, const std::string& serial) {
  // Whatever happens the device is left in "auto", not in the mode it had.
  const auto take = [&](std::string_view mode) {
    set_night_mode(adb, serial, mode);
    std::this_thread::sleep_for(kThemeSettle);
    return capture_device_screen(adb, serial);
  };
  auto light = take("no");
  Result<std::string> dark = light ? take("yes") : std::unexpected(light.error());
  set_night_mode(adb, serial, "auto");
  if (!light) return std::unexpected(light.error());
  if (!dark) return std::unexpected(dark.error());
  return ThemedCapture{std::move(*light), std::move(*dark)};
}

Result<std::string> capture_emulator(std::string id, std::string platform) {
  const auto adb = platform_adb(platform);
  if (!adb) return std::unexpected(adb.error());
  return capture_device_screen(*adb, id);
}

Result<ThemedCapture> capture_emulator_themed(std::string id, std::string platform) {
  const auto adb = platform_adb(platform);
  if (!adb) return std::unexpected(adb.error());
  return capture_light_and_dark(*adb, id);
}

}  // namespace tavro
