// The credential commands against the real Secret Service of the test
// session (tools/with-session.sh). Every test uses kinds of its own, so
// running them against a user's keyring touches no real credential.
#include "storage/credential_vault.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "commands/command_table.hpp"
#include "session_credential.hpp"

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

// A key removed while a reader reads it (the languages dialog clearing it
// while a translation runs) is gone, not out of reach: every reader answers
// the old text, the new one or none, and a removal meeting another's removal
// succeeds.
TEST_F(CredentialVault, ReadersRacingSavesAndRemovalsNeverSeeAStorageError) {
  const std::string k = kind("removed");
  const std::string old_text = "old key", new_text = "new key";
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::mutex mutex;
  std::vector<std::string> wrong;
  const auto note = [&](std::string what) {
    std::lock_guard lock(mutex);
    if (wrong.size() < 5) wrong.push_back(std::move(what));
  };
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      if (auto saved = write_credential(k, i % 2 ? new_text : old_text); !saved) note("save: " + saved.error().message);
    }
  });
  std::thread remover([&] {
    while (!stop) {
      if (auto removed = remove_credential(k); !removed) note("clear: " + removed.error().message);
    }
  });
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i, ++calls) {
        const Json args{{"kind", k}};
        const char* command = (i + t) % 3 == 0   ? "has_credential"
                              : (i + t) % 3 == 1 ? "load_credential"
                                                 : "clear_credential";
        const Answer answer = call(command, args);
        const bool fits =
            !answer.ok                                      ? false
            : std::string_view(command) == "has_credential" ? answer.text == "true" || answer.text == "false"
            : std::string_view(command) == "clear_credential"
                ? answer.text == "null"
                : answer.text == "null" || answer.text == Json(old_text).dump() || answer.text == Json(new_text).dump();
        if (!fits) note(std::string(command) + ": " + answer.text);
      }
    });
  }
  for (auto& reader : readers) reader.join();
  stop = true;
  writer.join();
  remover.join();
  EXPECT_EQ(calls.load(), 480);
  EXPECT_EQ(wrong, std::vector<std::string>{});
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

// A keyring of the test's own beside the session's default one, locked and
// unlocked over D-Bus the way a desktop does it. While it is open the test
// holds the name of gnome-keyring's password prompter, so an unlock attempt
// finds no prompt it could show and gives up at once, as when the user
// dismisses the prompt; without that the prompter would wait on the test
// session's X server for an answer that never comes.
class TestKeyring {
 public:
  void open() {
    GError* raw = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    ASSERT_TRUE(address) << raw->message;
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    g_free(address);
    ASSERT_TRUE(bus_) << raw->message;
    constexpr guint32 kDoNotQueue = 4, kPrimaryOwner = 1;
    GVariant* owner = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           g_variant_new("(su)", "org.gnome.keyring.SystemPrompter", kDoNotQueue));
    ASSERT_TRUE(owner);
    guint32 reply = 0;
    g_variant_get(owner, "(u)", &reply);
    g_variant_unref(owner);
    ASSERT_EQ(reply, kPrimaryOwner) << "another password prompter runs in this session";

    GVariant* session = service("OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")));
    ASSERT_TRUE(session);
    GVariant* ignored = nullptr;
    const gchar* session_path = nullptr;
    g_variant_get(session, "(v&o)", &ignored, &session_path);
    session_ = session_path;
    g_variant_unref(ignored);
    g_variant_unref(session);

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    const std::string label = "tavro test " + std::to_string(::getpid());
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string(label.c_str()));
    GVariant* created = keyring("CreateWithMasterPassword",
                                g_variant_new("(@a{sv}@(oayays))", g_variant_builder_end(&properties), password()));
    ASSERT_TRUE(created);
    const gchar* collection = nullptr;
    g_variant_get(created, "(&o)", &collection);
    collection_ = collection;
    g_variant_unref(created);
  }

  // Deleting the keyring needs no password, locked or not.
  ~TestKeyring() {
    const char* kCollection = "org.freedesktop.Secret.Collection";
    if (!collection_.empty())
      drop(call("org.freedesktop.secrets", collection_.c_str(), kCollection, "Delete", nullptr));
    if (bus_) g_object_unref(bus_);
  }

  void store(const std::string& kind, const std::string& text) {
    static const SecretSchema schema = {
        "com.dunmo.tavro.Credential",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    GError* raw = nullptr;
    ASSERT_TRUE(secret_password_store_sync(&schema, collection_.c_str(), "tavro test", text.c_str(), nullptr, &raw,
                                           "service", kService, "account", kind.c_str(), nullptr))
        << raw->message;
  }

  void lock() { drop(service("Lock", g_variant_new("(^ao)", paths().data()))); }
  void unlock() {
    drop(keyring("UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection_.c_str(), password())));
  }

  // The items of a kind that the Secret Service itself reports locked.
  std::size_t locked_items(const std::string& kind) {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", kService);
    g_variant_builder_add(&attributes, "{ss}", "account", kind.c_str());
    GVariant* found = service("SearchItems", g_variant_new("(@a{ss})", g_variant_builder_end(&attributes)));
    if (!found) return 0;
    GVariant* locked = g_variant_get_child_value(found, 1);
    const std::size_t count = g_variant_n_children(locked);
    g_variant_unref(locked);
    g_variant_unref(found);
    return count;
  }

  static constexpr const char* kService = "com.dunmo.tavro.publishing";

 private:
  GVariant* call(const char* name, const char* path, const char* interface, const char* method, GVariant* args) {
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, name, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 30'000, nullptr, &raw);
    if (!reply) {
      ADD_FAILURE() << method << ": " << raw->message;
      g_error_free(raw);
    }
    return reply;
  }
  GVariant* service(const char* method, GVariant* args) {
    return call("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", method, args);
  }
  // gnome-keyring's own interface for a password given without a prompt.
  GVariant* keyring(const char* method, GVariant* args) {
    return call("org.freedesktop.secrets", "/org/freedesktop/secrets",
                "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", method, args);
  }
  GVariant* password() const {
    static const char kPassword[] = "tavro test password";
    return g_variant_new("(o@ay@ays)", session_.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                         g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, sizeof kPassword - 1, 1),
                         "text/plain");
  }
  std::vector<const char*> paths() const { return {collection_.c_str(), nullptr}; }
  static void drop(GVariant* reply) {
    if (reply) g_variant_unref(reply);
  }

  GDBusConnection* bus_ = nullptr;
  std::string session_;
  std::string collection_;
};

// The three kinds the network commands read, and one of the test's own for
// the credential commands.
class LockedKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    TAVRO_REQUIRE_TEST_SESSION();
    for (const char* kind : {"asc", "play", "translate"}) turns_.emplace_back(kind);
    for (const auto& kind : kinds_) ASSERT_EQ(read_credential(kind).value(), std::nullopt) << kind;
    ASSERT_NO_FATAL_FAILURE(keyring_.open());
  }

  struct Call {
    const char* command;
    Json args;
  };
  const std::string own_ = "tavro-test-" + std::to_string(::getpid()) + "-locked";
  const std::vector<std::string> kinds_ = {own_, "asc", "play", "translate"};
  const std::vector<Call> calls_ = {
      {"has_credential", {{"kind", own_}}},
      {"load_credential", {{"kind", own_}}},
      {"clear_credential", {{"kind", own_}}},
      {"asc_list_apps", Json::object()},
      {"play_validate", Json::object()},
      {"ai_translate", {{"texts", {"Hello"}}, {"source", ""}, {"targets", {"de"}}}},
  };
  std::deque<testing::CredentialTurn> turns_;
  TestKeyring keyring_;
};

TEST_F(LockedKeyring, AnEntryThatCannotBeReachedIsAnErrorAndStays) {
  for (const auto& kind : kinds_) keyring_.store(kind, "secret of " + kind);
  keyring_.lock();
  for (const auto& kind : kinds_) ASSERT_EQ(keyring_.locked_items(kind), 1u) << kind << " was not locked";

  for (const auto& [command, args] : calls_) {
    const Answer answer = run_command(command, args.dump(), AppHandle{});
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.text, "Couldn't access platform secure storage: the keyring holding the entry is locked")
        << command;
  }
  // Nothing was removed: once the keyring is unlocked every entry is there.
  for (const auto& kind : kinds_) EXPECT_EQ(keyring_.locked_items(kind), 1u) << kind;
  keyring_.unlock();
  for (const auto& kind : kinds_) EXPECT_EQ(read_credential(kind).value(), "secret of " + kind);

  // Unlocked and removed, each is no entry again.
  for (const auto& kind : kinds_) ASSERT_TRUE(remove_credential(kind)) << kind;
  const std::string missing[] = {"false",
                                 "null",
                                 "null",
                                 "No App Store Connect credentials",
                                 "No Google Play credentials",
                                 "no translation API key configured"};
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Answer answer = run_command(calls_[i].command, calls_[i].args.dump(), AppHandle{});
    EXPECT_EQ(answer.ok, i < 3) << calls_[i].command;
    EXPECT_EQ(answer.text, missing[i]) << calls_[i].command;
  }
}

}  // namespace
}  // namespace tavro
