// list_emulators with 8 devices whose model lookup takes 0.3 s each: the
// lookups run side by side, so the whole listing should cost about one
// lookup (ratio near 1), not eight.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "emulator/adb.hpp"
#include "emulator/emulator.hpp"
#include "fake_adb.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Same median scheme as the other benchmarks; with 5 runs the median is at index 2.
template <class F>
double median_ms(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  using namespace tavro;
  constexpr int kDevices = 8;
  testing::TempDir root;
  testing::EnvOverride env;
  // PATH names only the fake adb's folder and the SDK variables are unset, so "adb" resolves to
  // the fake.
  testing::FakeAdb adb(root.path());
  env.set("PATH", root.path().string());
  for (const char* name : {"ANDROID_HOME", "ANDROID_SDK_ROOT", "ANDROID_SDK"}) env.unset(name);

  std::string table = "List of devices attached\n";
  for (int i = 0; i < kDevices; ++i) {
    // Serials step by 2 from 5554: emulator-5554, emulator-5556, up to emulator-5568 for 8
    // devices.
    const std::string serial = "emulator-" + std::to_string(5554 + 2 * i);
    table += serial + "\tdevice\n";
    // Each device's property lookup sleeps 0.3 s before printing its model.
    adb.answer("getprop." + serial, "sleep", "0.3").answer("getprop." + serial, "out", "Pixel 7\n");
  }
  adb.answer("devices", "out", table);

  const Adb on_path{"adb"};
  // One lookup timed alone gives the unit that the listing's time is divided by.
  const double one = median_ms(5, [&] { device_display_name(on_path, "emulator-5554"); });
  std::size_t listed = 0;
  const double all = median_ms(5, [&] { listed = list_emulators()->size(); });
  std::printf("list_emulators: %zu devices, model lookup %.0f ms each\n", listed, one);
  std::printf("  one lookup %.0f ms, whole listing %.0f ms, ratio %.2f (one after another would be %d)\n", one, all,
              all / one, kDevices);
  // Exits with 1 unless the listing returned every device.
  return listed == kDevices ? 0 : 1;
}
