#pragma once
// The remote services' addresses. Each is a setting: the public address by
// default, replaced by its environment variable when that is set and not
// empty (tests point the program at fakes on 127.0.0.1 this way). Plain http
// is accepted only for an address that came from its variable.
#include <string>
#include <string_view>

namespace tavro {

class HttpClient;

struct RemoteAddress {
  std::string url;  // without trailing slashes
  bool overridden = false;
};

RemoteAddress remote_address(const char* env_name, std::string_view default_url);

RemoteAddress asc_base_address();      // TAVRO_ASC_BASE_URL, the REST interface's version 1
RemoteAddress google_token_address();  // TAVRO_GOOGLE_TOKEN_URL, OAuth 2.0 token endpoint
RemoteAddress play_base_address();     // TAVRO_PLAY_BASE_URL, Android Publisher host
RemoteAddress deepl_free_address();    // TAVRO_DEEPL_FREE_URL, free-plan API host
RemoteAddress deepl_pro_address();     // TAVRO_DEEPL_PRO_URL, standard API host
RemoteAddress anthropic_address();     // TAVRO_ANTHROPIC_URL, Messages interface host

// The OAuth scope of the Android Publisher interface.
inline constexpr std::string_view kAndroidPublisherScope = "https://www.googleapis.com/auth/androidpublisher";

// Lets the client speak plain http to the address's origin when the address
// is an override; a default address is always https.
void trust_override(HttpClient& client, const RemoteAddress& address);

}  // namespace tavro
