#pragma once
// The network commands read their credentials from the Secret Service under
// fixed kinds ("asc", "play", "translate"). Their tests store those entries
// for real, so they run only inside the throw-away session of
// tools/with-session.sh, never against a user's own keyring.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "storage/credential_vault.hpp"

namespace tavro::testing {

inline bool in_throwaway_session() {
  const char* home = std::getenv("HOME");
  return home && std::string_view(home).starts_with("/tmp/tavro-session.");
}

#define TAVRO_REQUIRE_TEST_SESSION()                                                          \
  do {                                                                                        \
    if (!::tavro::testing::in_throwaway_session())                                            \
      GTEST_SKIP() << "needs the keyring of tools/with-session.sh (run the tests inside it)"; \
  } while (0)

// Stores the text and proves it can be read back, so that a test of a missing
// or removed entry starts from one the keyring really kept.
inline void store_credential(std::string_view kind, std::string_view text) {
  ASSERT_TRUE(write_credential(kind, text));
  auto back = read_credential(kind);
  ASSERT_TRUE(back && *back && **back == text) << "the keyring did not keep the " << kind << " credential";
}

// ctest runs tests as parallel processes in one session: the tests that use
// one kind take turns through a lock file in the session's runtime folder.
class CredentialTurn {
 public:
  explicit CredentialTurn(std::string_view kind) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = std::string(runtime ? runtime : "/tmp") + "/tavro-test-credential-" + std::string(kind);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~CredentialTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  CredentialTurn(const CredentialTurn&) = delete;
  CredentialTurn& operator=(const CredentialTurn&) = delete;

 private:
  int fd_ = -1;
};

inline void forget_credential(std::string_view kind) { ASSERT_TRUE(remove_credential(kind)); }

}  // namespace tavro::testing
