/*
 * Checks that platform::roaming_app_data_dir follows the XDG data-home rule. An absolute
 * XDG_DATA_HOME is used as given, and an unset, empty or relative one falls back to HOME plus
 * .local/share. Environment records each variable when it is constructed and restores it when
 * destroyed, so the test leaves the process environment as it found it.
 */
#include "platform/known_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace tavro {
namespace {

class Environment {
 public:
  explicit Environment(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  // A variable that was unset before the test is unset again, not left set to an empty string.
  ~Environment() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }
  void set(const char* value) { value ? ::setenv(name_, value, 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(KnownFolders, RoamingDataFollowsTheXdgRules) {
  Environment data_home("XDG_DATA_HOME"), home("HOME");
  home.set("/home/someone");
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/data", "/srv/data"},
      {nullptr, "/home/someone/.local/share"},
      {"", "/home/someone/.local/share"},               // empty counts as unset
      {"relative/data", "/home/someone/.local/share"},  // so does a relative path
  };
  for (const auto& [value, expected] : cases) {
    data_home.set(value);
    auto folder = platform::roaming_app_data_dir();
    ASSERT_TRUE(folder) << (value ? value : "(unset)");
    EXPECT_EQ(folder->string(), expected) << (value ? value : "(unset)");
  }
}

}  // namespace
}  // namespace tavro
