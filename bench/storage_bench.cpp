// Storage commands against their native floor, through the command
// dispatcher with the JSON arguments the page sends:
//  - save_asset of a 10 MB image (13.3 MB of base64) against strict base64
//    decode + content id + one plain write of the same bytes;
//  - import_capture_files of 100 images of 2 MB against a plain copy of the
//    same files.
// The stores are durable (temporary file, fsync, rename), the floors are not,
// so a second floor with fsync shows what that durability costs.
// Medians of several runs, in a temporary data folder on $TMPDIR's disk.
//   bench_storage
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/content_id.hpp"
#include "base/json.hpp"
#include "commands/command_table.hpp"

namespace fs = std::filesystem;
using namespace tavro;

namespace {

constexpr int kRuns = 7;

// before runs outside the timed span. Then sync flushes dirty pages, so write-back left from setup
// or from earlier runs is not billed to this body.
double median_ms(int runs, const std::function<void()>& before, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    before();
    ::sync();  // earlier runs' write-back must not land in this one
    const auto start = std::chrono::steady_clock::now();
    body();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Fills 8 bytes per draw, so any size % 8 trailing bytes stay zero; every size used here is a
// multiple of 8.
std::string random_bytes(std::size_t size, std::mt19937_64& rng) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(bytes.data() + i, &v, 8);
  }
  return bytes;
}

// Aborts when the open fails or the write is short. sync selects the floor that is made durable
// with fsync, whose result is not checked.
void plain_write(const fs::path& path, std::string_view bytes, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  if (sync) ::fsync(fd);
  ::close(fd);
}

void expect_ok(const Answer& answer) {
  if (!answer.ok) {
    std::fprintf(stderr, "command failed: %s\n", answer.text.c_str());
    std::exit(1);
  }
}

// Prints a time and its ratio to the floor; for example, 150 ms against a 100 ms floor prints
// 1.50x.
void row(const char* name, double ms, double floor_ms) {
  std::printf("  %-52s %9.1f ms   %6.2fx\n", name, ms, ms / floor_ms);
}

}  // namespace

int main() {
  const fs::path tmp = fs::temp_directory_path();
  std::string pattern = (tmp / "tavro-bench.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the path of a new, empty folder.
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  const fs::path assets = root / "data" / "com.dunmo.tavro" / "assets";
  const AppHandle app;
  std::mt19937_64 rng(42);

  // --- save_asset of 10 MB -------------------------------------------------
  constexpr std::size_t kImage = 10 * 1024 * 1024;
  std::vector<std::string> images, args;
  // A different random image per run, each encoded before any timing, so no run stores content an
  // earlier run already stored.
  for (int i = 0; i < kRuns; ++i) {
    images.push_back(random_bytes(kImage, rng));
    args.push_back(Json{{"data", base64_encode(images.back())}, {"ext", "png"}}.dump());
  }
  const auto clear_assets = [&] {
    fs::remove_all(assets);
    fs::create_directories(assets);
  };
  const fs::path floor_dir = root / "floor";
  fs::create_directories(floor_dir);
  int n = 0;
  const double save =
      median_ms(kRuns, clear_assets, [&] { expect_ok(run_command("save_asset", args[n++ % kRuns], app)); });
  // The floor decodes exactly the base64 text that the command received.
  const std::vector<std::string> texts = [&] {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(Json::parse(a)["data"].get<std::string>());
    return out;
  }();
  const auto fresh_floor_dir = [&] {
    fs::remove_all(floor_dir);
    fs::create_directories(floor_dir);
  };
  // The floor does what save_asset must do at minimum: decode, name the file by content id, then
  // write it into a freshly emptied folder.
  const auto floor_save = [&](bool sync) {
    int k = 0;
    return median_ms(kRuns, fresh_floor_dir, [&] {
      auto bytes = base64_decode_text(texts[k % kRuns]);
      const std::string name = content_id(*bytes) + ".png";
      plain_write(floor_dir / name, *bytes, sync);
      ++k;
    });
  };
  const double floor_plain = floor_save(false);
  const double floor_sync = floor_save(true);
  std::printf("save_asset, 10 MB image (13.3 MB base64), median of %d\n", kRuns);
  std::printf("  %-52s %9.1f ms\n", "floor: decode + content id + plain write", floor_plain);
  row("floor with fsync", floor_sync, floor_plain);
  row("save_asset through the dispatcher / floor", save, floor_plain);
  row("save_asset through the dispatcher / floor with fsync", save, floor_sync);

  // --- import_capture_files of 100 x 2 MB -----------------------------------
  constexpr int kFiles = 100;
  constexpr std::size_t kCapture = 2 * 1024 * 1024;
  const fs::path captures = root / "captures";
  std::vector<std::string> rels;
  for (int i = 0; i < kFiles; ++i) {
    // Relative names with a subfolder and a space, for example "en-US/iPhone 15-7Screen.png".
    const std::string rel = "en-US/iPhone 15-" + std::to_string(i) + "Screen.png";
    fs::create_directories((captures / rel).parent_path());
    plain_write(captures / rel, random_bytes(kCapture, rng), false);
    rels.push_back(rel);
  }
  const std::string import_args = Json{{"dir", captures.string()}, {"rels", rels}}.dump();
  const int import_runs = 5;
  const double import =
      median_ms(import_runs, clear_assets, [&] { expect_ok(run_command("import_capture_files", import_args, app)); });
  const fs::path copy_dir = root / "copy";
  const auto fresh_copy_dir = [&] {
    fs::remove_all(copy_dir);
    fs::create_directories(copy_dir);
  };
  const double copy = median_ms(import_runs, fresh_copy_dir, [&] {
    // copy_file with default options fails with an exception if the target exists, which is why
    // fresh_copy_dir empties the folder first.
    for (int i = 0; i < kFiles; ++i) fs::copy_file(captures / rels[i], copy_dir / (std::to_string(i) + ".png"));
  });
  const double copy_sync = median_ms(import_runs, fresh_copy_dir, [&] {
    // Each copy is opened again and fsynced, which matches stores that are durable per file.
    for (int i = 0; i < kFiles; ++i) {
      const fs::path target = copy_dir / (std::to_string(i) + ".png");
      fs::copy_file(captures / rels[i], target);
      const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      ::fsync(fd);
      ::close(fd);
    }
  });
  std::printf("import_capture_files, %d images of 2 MB, median of %d\n", kFiles, import_runs);
  std::printf("  %-52s %9.1f ms\n", "floor: plain copy of the files", copy);
  row("plain copy with fsync", copy_sync, copy);
  row("import through the dispatcher / plain copy", import, copy);
  row("import through the dispatcher / copy with fsync", import, copy_sync);

  // Removes every file the benchmark created, including the data folder the commands wrote to.
  fs::remove_all(root);
}
