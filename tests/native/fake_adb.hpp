#pragma once
// Test support for the adb-driven commands: a private folder tree, environment
// overrides undone at the end of a test, and the scripted adb of
// tests/fixtures/fake_adb.sh with its scenario files and call record.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class TempDir {
 public:
  // In `parent`, or in the system's temporary folder.
  explicit TempDir(const fs::path& parent = fs::temp_directory_path()) {
    std::string pattern = (parent / "tavro-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets or unsets variables for one test and puts the old values back.
class EnvOverride {
 public:
  EnvOverride() = default;
  ~EnvOverride() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.contains(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// The scripted adb installed as `folder/adb`, answering from `folder/scenario`.
class FakeAdb {
 public:
  explicit FakeAdb(const fs::path& folder) : program_(folder / "adb"), scenario_(folder / "scenario") {
    fs::create_directories(scenario_);
    fs::copy_file(fs::path(TAVRO_FIXTURES) / "fake_adb.sh", program_, fs::copy_options::overwrite_existing);
    fs::permissions(program_, fs::perms::owner_all);
  }
  ~FakeAdb() {
    for (const pid_t pid : lingering()) ::kill(pid, SIGKILL);
  }
  FakeAdb(const FakeAdb&) = delete;
  FakeAdb& operator=(const FakeAdb&) = delete;

  const fs::path& program() const { return program_; }

  // Writes the scenario file STEP.KIND ("out", "err", "status", "sleep", "flood", "vanish", "linger",
  // "file").
  FakeAdb& answer(const std::string& step, const std::string& kind, std::string_view content = "") {
    write_file(scenario_ / (step + "." + kind), content);
    return *this;
  }

  // The helpers that STEP.linger left running, oldest first.
  std::vector<pid_t> lingering() const {
    std::vector<pid_t> pids;
    std::ifstream in(scenario_ / "lingering");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  }

  // Every run so far, each as its argument vector.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> runs;
    const std::string text = read_file(scenario_ / "calls");
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      const std::string_view line(text.data() + at, end - at);
      std::vector<std::string> args;
      std::size_t from = 0;
      for (std::size_t cut; (cut = line.find('\x1f', from)) != std::string_view::npos; from = cut + 1) {
        args.emplace_back(line.substr(from, cut - from));
      }
      runs.push_back(std::move(args));
      at = end + 1;
    }
    return runs;
  }

  // The runs as short step names: "version", "devices", "getprop SERIAL",
  // "exec-out", "screencap", "pull", "rm", "night MODE".
  std::vector<std::string> steps() const {
    std::vector<std::string> names;
    for (auto args : calls()) {
      std::string serial;
      if (args.size() >= 2 && args[0] == "-s") {
        serial = args[1];
        args.erase(args.begin(), args.begin() + 2);
      }
      const auto has = [&](std::size_t i, const char* text) { return args.size() > i && args[i] == text; };
      if (has(0, "shell") && has(1, "getprop")) {
        names.push_back("getprop " + serial);
      } else if (has(0, "shell") && has(1, "screencap")) {
        names.push_back("screencap");
      } else if (has(0, "shell") && has(1, "rm")) {
        names.push_back("rm");
      } else if (has(0, "shell") && has(1, "cmd") && args.size() == 5) {
        names.push_back("night " + args[4]);
      } else if (!args.empty()) {
        names.push_back(args[0]);
      }
    }
    return names;
  }

 private:
  fs::path program_;
  fs::path scenario_;
};

}  // namespace tavro::testing
