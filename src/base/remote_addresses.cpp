/*
 * Resolves each remote service's base address from its environment variable or a built-in default,
 * and lets an HttpClient accept plain http only for addresses that came from a variable.
 */
#include "base/remote_addresses.hpp"

#include <cstdlib>

#include "base/http_client.hpp"

namespace tavro {

RemoteAddress remote_address(const char* env_name, std::string_view default_url) {
  const char* value = std::getenv(env_name);
  RemoteAddress out;
  // An unset or empty variable counts as no override, so the default is used and overridden stays
  // false.
  out.overridden = value && *value;
  out.url = out.overridden ? std::string(value) : std::string(default_url);
  while (!out.url.empty() && out.url.back() == '/') out.url.pop_back();
  return out;
}

RemoteAddress asc_base_address() {
  return remote_address("TAVRO_ASC_BASE_URL", "https://api.appstoreconnect.apple.com/v1");
}
RemoteAddress google_token_address() {
  return remote_address("TAVRO_GOOGLE_TOKEN_URL", "https://oauth2.googleapis.com/token");
}
RemoteAddress play_base_address() {
  return remote_address("TAVRO_PLAY_BASE_URL", "https://androidpublisher.googleapis.com");
}
RemoteAddress deepl_free_address() { return remote_address("TAVRO_DEEPL_FREE_URL", "https://api-free.deepl.com"); }
RemoteAddress deepl_pro_address() { return remote_address("TAVRO_DEEPL_PRO_URL", "https://api.deepl.com"); }
RemoteAddress anthropic_address() { return remote_address("TAVRO_ANTHROPIC_URL", "https://api.anthropic.com"); }

void trust_override(HttpClient& client, const RemoteAddress& address) {
  if (address.overridden) client.trust_plain_http(address.url);
}

}  // namespace tavro
