#pragma once
// The Android Debug Bridge as the capture commands use it: locating the
// program, running it, reading its device list, and taking screenshots.
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "emulator/emulator.hpp"
#include "platform/process.hpp"

namespace tavro {

// adb waits on a device that may hang (a locked screen, a stalled USB link);
// without a limit a capture would freeze the window for good. Quick queries
// get the short limit; listing (which may start adb's server), screencap and
// pull get the long one.
struct AdbTimeLimits {
  std::chrono::milliseconds quick{10'000};
  std::chrono::milliseconds slow{30'000};
};

// What one adb run may write to each of its streams. A phone screenshot is a
// PNG of a few MB; even a 4K screen of pure noise stored without compression
// is 33 MB. Past this the run is ended: a broken or hostile adb cannot fill
// the memory of the window's process.
inline constexpr std::size_t kAdbOutputBytes = 64u << 20;

struct Adb {
  // The bare program name (searched for on each start) or a path at which
  // something exists.
  std::string location;
  AdbTimeLimits limits{};
  std::size_t max_output = kAdbOutputBytes;
};

using AdbRun = std::expected<platform::ProcessOutput, platform::ProcessFailure>;

AdbRun run_adb(const Adb& adb, const std::vector<std::string>& args, std::chrono::milliseconds limit);

// What adb wrote, as an error text or the diagnostics quote it: its first
// lines, up to kAdbQuotedLines lines and kAdbQuotedBytes bytes, and then how
// many bytes were left out. A broken adb may write megabytes of complaint,
// which the page would take seconds to lay out; its first lines say why.
inline constexpr std::size_t kAdbQuotedLines = 40;
inline constexpr std::size_t kAdbQuotedBytes = 8192;
std::string adb_said(std::string_view bytes);

// "adb did not answer within 30 s (adb devices)": a run ended at its limit
// is told as that, never as an adb that is missing or has nothing attached.
std::string no_answer_text(const std::string& step, std::chrono::milliseconds limit);

// Located anew on every call: the program search first, then the SDK folders
// named by the environment, then the standard install places. Nothing found
// is no location; when nothing is found but the adb on the search path was
// ended at its limit while it was asked for its version, that is the error.
Result<std::optional<Adb>> find_adb(AdbTimeLimits limits = {});
std::array<std::filesystem::path, 2> standard_adb_paths();
bool something_exists_at(const std::filesystem::path& path);

// Serials of the devices that are ready, in the order adb listed them.
std::vector<std::string> parse_adb_devices(std::string_view text);
std::string device_display_name(const Adb& adb, const std::string& serial);
Result<std::vector<EmulatorDevice>> list_devices(const Adb& adb);

Result<std::string> capture_device_screen(const Adb& adb, const std::string& serial);
void set_night_mode(const Adb& adb, const std::string& serial, std::string_view mode);
Result<ThemedCapture> capture_light_and_dark(const Adb& adb, const std::string& serial);

std::string adb_diagnostics(const Result<std::optional<Adb>>& adb);

}  // namespace tavro
