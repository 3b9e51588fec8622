/*
 * Points XDG_DATA_HOME at a fresh temporary folder for the length of one test and puts the earlier
 * value back afterwards, so SetUp must have run before any helper or command reads the data
 * folder. Commands go through run_command with their arguments serialized to JSON text, the form a
 * page call delivers. The file helpers read and write raw bytes, so fixtures pass through without
 * any text-mode translation.
 */
#pragma once
// A throw-away XDG data home for one test: the data folder lives in a fresh
// temporary folder, and commands are called through the dispatcher with JSON
// arguments the way the page sends them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "commands/command_table.hpp"

namespace tavro::testing {

class DataHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-data.XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why the string's own buffer is passed; on
    // failure the fixture stops before the environment is touched.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Only a variable that is set gets remembered, so TearDown can tell "was unset" apart from
    // "was set to empty".
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }

  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::error_code ignored;
    // Permissions go back to owner_all first because a test may have made a folder unreadable or
    // unwritable, which would stop remove_all from deleting its contents; errors land in the
    // error_code, so cleanup does not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path data() const { return root_ / "com.dunmo.tavro"; }
  std::filesystem::path root() const { return root_; }

  static Answer call(std::string_view command, const Json& args = Json::object()) {
    return run_command(command, args.dump(), AppHandle{});
  }

  // The JSON text result of a call that must succeed.
  static std::string ok(std::string_view command, const Json& args = Json::object()) {
    const Answer answer = call(command, args);
    // A failure is recorded but the test goes on, and the text returned is whatever the command
    // answered, its error included.
    EXPECT_TRUE(answer.ok) << command << ": " << answer.text;
    return answer.text;
  }

  static void write(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    // A missing or unreadable folder yields an empty list instead of an exception, because the
    // error_code overload is used.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted because directory iteration order is unspecified, so callers can compare against a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path root_;
  std::optional<std::string> saved_;
};

}  // namespace tavro::testing
