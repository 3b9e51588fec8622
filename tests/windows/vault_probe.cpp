// Run on Windows to try the Credential Manager and known-folder backends by
// hand: stores a text longer than one credential under a throw-away kind,
// reads it back, removes it and prints the data folder. On Linux this file
// is only compiled and linked with mingw-w64, which proves the backends build.
#include <cstdio>
#include <string>

#include "storage/credential_vault.hpp"
#include "storage/data_folder.hpp"

int main() {
  using namespace tavro;
  const std::string kind = "tavro-probe";
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " \xC3\xA9\xF0\x9F\x98\x80\n";
  if (auto written = write_credential(kind, text); !written) {
    std::fprintf(stderr, "write: %s\n", written.error().message.c_str());
    return 1;
  }
  auto back = read_credential(kind);
  const bool same = back && *back && **back == text;
  (void)remove_credential(kind);
  auto gone = has_credential(kind);
  auto folder = app_data_dir(AppHandle{});
  std::printf("round trip %s, removed %s, data folder %s\n", same ? "ok" : "FAILED", gone && !*gone ? "ok" : "FAILED",
              folder ? folder->string().c_str() : folder.error().message.c_str());
  return same && gone && !*gone ? 0 : 1;
}
