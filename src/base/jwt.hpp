#pragma once
// Compact JSON Web Tokens (RFC 7519) signed with ES256 or RS256 (RFC 7518),
// and the PEM key loading they need, on OpenSSL 3.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

typedef struct evp_pkey_st EVP_PKEY;

namespace tavro {

class SigningKey {
 public:
  explicit SigningKey(EVP_PKEY* key);
  EVP_PKEY* get() const { return key_.get(); }

 private:
  struct Free {
    void operator()(EVP_PKEY* key) const;
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
};

// The first PEM block of the text must be a PKCS#8 private key of the
// elliptic-curve family (the curve is checked when signing).
Result<SigningKey> load_ec_pkcs8_key(std::string_view pem);

// The first PEM block must be an RSA private key, PKCS#1 or PKCS#8.
Result<SigningKey> load_rsa_key(std::string_view pem);

// header.claims.signature, each part base64url without padding; the
// algorithm is the header's "alg" ("ES256": the 64-byte r||s signature on
// P-256; "RS256": RSASSA-PKCS1-v1_5 with SHA-256). Header and claims are
// written as the compact JSON of their members in the order given.
Result<std::string> encode_jwt(const Json& header, const Json& claims, const SigningKey& key);

// The system clock in whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t unix_now_secs();

}  // namespace tavro
