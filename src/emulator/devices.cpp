#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "base/utf8.hpp"
#include "emulator/adb.hpp"

namespace tavro {

void to_json(Json& out, const EmulatorDevice& device) {
  out = Json{{"id", device.id}, {"name", device.name}, {"platform", device.platform}};
}

std::vector<std::string> parse_adb_devices(std::string_view text) {
  std::vector<std::string> serials;
  bool heading = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (std::exchange(heading, false)) continue;
    line = trim_space(line);
    if (line.empty() || line.front() == '*') continue;
    const auto fields = split_space(line);
    if (fields.size() >= 2 && fields[1] == "device") serials.emplace_back(fields[0]);
  }
  return serials;
}

std::string device_display_name(const Adb& adb, const std::string& serial) {
  auto run = run_adb(adb, {"-s", serial, "shell", "getprop", "ro.product.model"}, adb.limits.quick);
  if (!run) return serial;
  const std::string decoded = utf8_lossy(run->out);
  const std::string_view model = trim_space(decoded);
  if (model.empty()) return serial;
  return std::string(model) + (serial.starts_with("emulator-") ? " (Emulator)" : " (Android)");
}

Result<std::vector<EmulatorDevice>> list_devices(const Adb& adb) {
  auto run = run_adb(adb, {"devices"}, adb.limits.slow);
  // An adb that cannot start lists nothing; one that started and did not
  // answer, or would not stop writing, is an error and not an empty list.
  if (!run) {
    using Kind = platform::ProcessFailure::Kind;
    if (run.error().kind == Kind::timed_out) return fail(no_answer_text("devices", adb.limits.slow));
    if (run.error().kind == Kind::too_much_output) return fail("adb devices failed: " + run.error().text);
    return std::vector<EmulatorDevice>{};
  }
  // An adb that ran and failed (its server would not start, say) has not
  // said that nothing is attached; why it failed is on its standard error.
  if (run->status != 0) {
    const std::string reason = adb_said(run->err);
    const std::string_view said = trim_space(reason);
    return fail("adb devices failed: " +
                (said.empty() ? "exit status " + std::to_string(run->status) : std::string(said)));
  }
  const std::vector<std::string> serials = parse_adb_devices(utf8_lossy(run->out));
  if (serials.empty()) return std::vector<EmulatorDevice>{};

  // One lookup per device at once, so N devices cost about one getprop. Each
  // lookup owns its serial and writes only its own slot; a slot left empty
  // means the lookup ended abnormally.
  std::vector<std::optional<std::string>> names(serials.size());
  const auto lookup = [&adb](std::string serial, std::optional<std::string>& name) {
    try {
      name = device_display_name(adb, serial);
    } catch (const std::exception&) {
    }
  };
  std::vector<std::jthread> threads;
  threads.reserve(serials.size());
  for (std::size_t i = 0; i < serials.size(); ++i) {
    try {
      threads.emplace_back(lookup, serials[i], std::ref(names[i]));
    } catch (const std::system_error&) {
      // The system would not give us another thread: this name is read on
      // the calling thread when its turn comes.
      threads.emplace_back();
    }
  }

  std::vector<EmulatorDevice> devices;
  devices.reserve(serials.size());
  for (std::size_t i = 0; i < serials.size(); ++i) {
    if (threads[i].joinable()) {
      threads[i].join();
    } else {
      lookup(serials[i], names[i]);
    }
    if (names[i]) {
      devices.push_back({serials[i], *names[i], "android"});
    } else {
      devices.push_back({"?", "Unknown", "android"});
    }
  }
  return devices;
}

Result<std::vector<EmulatorDevice>> list_emulators() {
  const auto adb = find_adb();
  if (!adb) return std::unexpected(adb.error());
  if (!*adb) return std::vector<EmulatorDevice>{};
  return list_devices(**adb);
}

}  // namespace tavro
