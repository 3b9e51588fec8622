// Against the real adb of Debian's adb package, with no device attached. The
// test starts its own adb server on a port of its own, so an adb server of
// anyone else on this machine is neither used nor stopped, and stops it again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "emulator/adb.hpp"
#include "emulator/emulator.hpp"
#include "fake_adb.hpp"

namespace tavro {
namespace {

using namespace std::chrono_literals;

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class RealAdbServerStop {
 public:
  ~RealAdbServerStop() { platform::run_process("adb", {"kill-server"}, 10s, kAdbOutputBytes); }
};

TEST(RealAdb, IsFoundOnTheSearchPathAndListsNoDevice) {
  testing::TempDir home;
  testing::EnvOverride env;
  env.set("PATH", "/usr/bin:/bin");
  env.set("HOME", home.path().string());
  env.set("ANDROID_ADB_SERVER_PORT", std::to_string(free_loopback_port()));
  for (const char* name : {"XDG_DATA_HOME", "ANDROID_HOME", "ANDROID_SDK_ROOT", "ANDROID_SDK"}) env.unset(name);
  const RealAdbServerStop stop;  // before the variables are put back

  const auto adb = find_adb();
  ASSERT_TRUE(adb && *adb) << "Debian's adb package is needed (tools/setup.sh installs it)";
  EXPECT_EQ((*adb)->location, "adb");

  auto text = emulator_diagnostics();
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("ADB: adb\nVersion: Android Debug Bridge version ")) << *text;
  // The server notices go to standard error; standard output is the bare table.
  EXPECT_TRUE(text->ends_with("\n\n--- adb devices ---\nList of devices attached\n\n")) << *text;

  auto devices = list_emulators();
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->empty());
}

}  // namespace
}  // namespace tavro
