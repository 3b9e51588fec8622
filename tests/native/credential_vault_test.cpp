// The credential commands against the real Secret Service of the test
// session (tools/with-session.sh). Every test uses kinds of its own, so
// running them against a user's keyring touches no real credential.
#include "storage/credential_vault.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "commands/command_table.hpp"

namespace tavro {
namespace {

class CredentialVault : public ::testing::Test {
 protected:
  std::string kind(const std::string& name) {
    const std::string k = "tavro-test-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
    used_.push_back(k);
    return k;
  }

  void TearDown() override {
    for (const auto& k : used_) (void)remove_credential(k);
  }

  static Answer call(std::string_view command, const Json& args) {
    return run_command(command, args.dump(), AppHandle{});
  }

  std::vector<std::string> used_;
};

// A whole service-account key file: several thousand characters with line
// breaks, escapes and text outside ASCII.
std::string key_file() {
  std::string pem = "-----BEGIN PRIVATE KEY-----\n";
  for (int line = 0; line < 60; ++line) {
    for (int i = 0; i < 64; ++i)
      pem += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(line * 7 + i) % 64];
    pem += "\n";
  }
  pem += "-----END PRIVATE KEY-----\n";
  return Json{{"type", "service_account"},
              {"project_id", "tavro-café-日本-😀"},
              {"private_key", pem},
              {"client_email", "uploader@example.iam.gserviceaccount.com"}}
      .dump(2);
}

TEST_F(CredentialVault, CommandsAnswerAsTheInterfaceRelies) {
  struct Step {
    const char* command;
    std::optional<std::string> data;  // for save_credential
    std::string answer;               // the JSON answer
  };
  const std::string long_text = key_file();
  ASSERT_GT(long_text.size(), 4000u);
  const std::string with_nul("before\0after", 12);
  const std::pair<const char*, std::vector<Step>> cases[] = {
      {"replace",
       {{"save_credential", "A", "null"}, {"save_credential", "B", "null"}, {"load_credential", {}, "\"B\""}}},
      {"empty", {{"save_credential", "", "null"}, {"has_credential", {}, "true"}, {"load_credential", {}, "\"\""}}},
      {"long",
       {{"save_credential", long_text, "null"},
        {"load_credential", {}, Json(long_text).dump()},
        {"has_credential", {}, "true"}}},
      {"nul", {{"save_credential", with_nul, "null"}, {"load_credential", {}, Json(with_nul).dump()}}},
      {"clear-twice",
       {{"save_credential", "secret", "null"},
        {"clear_credential", {}, "null"},
        {"clear_credential", {}, "null"},
        {"has_credential", {}, "false"},
        {"load_credential", {}, "null"}}},
      {"never-stored",
       {{"has_credential", {}, "false"}, {"load_credential", {}, "null"}, {"clear_credential", {}, "null"}}},
  };
  for (const auto& [name, steps] : cases) {
    const std::string k = kind(name);
    for (const auto& step : steps) {
      Json args{{"kind", k}};
      if (step.data) args["data"] = *step.data;
      const Answer answer = call(step.command, args);
      ASSERT_TRUE(answer.ok) << name << " " << step.command << ": " << answer.text;
      EXPECT_EQ(answer.text, step.answer) << name << " " << step.command;
    }
  }
}

TEST_F(CredentialVault, KindsAreIsolated) {
  const std::string one = kind("one"), two = kind("two");
  ASSERT_TRUE(write_credential(one, "first"));
  ASSERT_TRUE(write_credential(two, "second"));
  ASSERT_TRUE(remove_credential(one));
  EXPECT_EQ(read_credential(one).value(), std::nullopt);
  EXPECT_EQ(read_credential(two).value(), "second");
  // A kind is matched whole, not by prefix.
  EXPECT_EQ(read_credential(two.substr(0, two.size() - 1)).value(), std::nullopt);
}

TEST_F(CredentialVault, KindLimitIsTheStoreLimit) {
  const std::string base = kind("limit");
  const std::string longest = base + std::string(513 - base.size(), 'k');
  used_.push_back(longest);
  ASSERT_TRUE(write_credential(longest, "fits"));
  EXPECT_EQ(read_credential(longest).value(), "fits");

  const std::string too_long = longest + "k";
  const std::string limit_text = "Attribute 'user' is longer than platform limit of 513 chars";
  for (const char* command : {"save_credential", "load_credential", "has_credential", "clear_credential"}) {
    const Answer answer = call(command, Json{{"kind", too_long}, {"data", "top secret"}});
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.text, limit_text) << command;
  }
  // The refused save wrote nothing under the shortened kind either.
  EXPECT_EQ(read_credential(longest).value(), "fits");
}

TEST_F(CredentialVault, KindWithNulIsRefusedBeforeTheStore) {
  const std::string k = kind("nul");
  ASSERT_TRUE(write_credential(k, "kept"));
  const std::string aliased = k + std::string("\0other", 6);
  auto refused = write_credential(aliased, "replacement");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.find("replacement"), std::string::npos);
  EXPECT_EQ(read_credential(k).value(), "kept");
}

TEST_F(CredentialVault, ConcurrentReadersSeeTheOldOrTheNewText) {
  const std::string k = kind("race");
  const std::string old_text(3000, 'o'), new_text(5000, 'n');
  ASSERT_TRUE(write_credential(k, old_text));
  std::atomic<int> torn{0}, failed{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        auto text = read_credential(k);
        if (!text || !*text) {
          ++failed;
        } else if (**text != old_text && **text != new_text) {
          ++torn;
        }
      }
    });
  }
  ASSERT_TRUE(write_credential(k, new_text));
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(read_credential(k).value(), new_text);
}

TEST(CredentialVaultWithoutStore, AnswersTheAccessTextWithoutTheSecret) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so no connection to the session's bus is cached yet.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavro-bus", 1);
        const Answer answer = run_command(
            "save_credential", Json{{"kind", "tavro-test-nobus"}, {"data", "top secret"}}.dump(), AppHandle{});
        std::fprintf(stderr, "[%s]\n", answer.text.c_str());
        std::_Exit(!answer.ok && answer.text.find("top secret") == std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), R"(\[Couldn't access platform secure storage: .+\])");
}

}  // namespace
}  // namespace tavro
