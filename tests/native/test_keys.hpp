#pragma once
// Keys made fresh for each test run (never stored in the repository), and a
// JWT verifier that checks what the program signed with their public halves.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/base64.hpp"
#include "base/json.hpp"

namespace tavro::testing {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::shared_ptr<EVP_PKEY>;

struct TestKey {
  Pkey key;
  std::string pkcs8_pem;        // BEGIN PRIVATE KEY
  std::string traditional_pem;  // BEGIN EC PRIVATE KEY / BEGIN RSA PRIVATE KEY
};

inline std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, std::size_t(size));
}

inline TestKey make_key(EVP_PKEY* raw) {
  TestKey out{Pkey(raw, PkeyFree{}), "", ""};
  std::unique_ptr<BIO, decltype(&BIO_free)> a(BIO_new(BIO_s_mem()), BIO_free), b(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(a.get(), raw, nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PrivateKey_traditional(b.get(), raw, nullptr, nullptr, 0, nullptr, nullptr);
  out.pkcs8_pem = bio_text(a.get());
  out.traditional_pem = bio_text(b.get());
  return out;
}

inline const TestKey& p256_key() {
  static const TestKey key = make_key(EVP_EC_gen("P-256"));
  return key;
}
inline const TestKey& p384_key() {
  static const TestKey key = make_key(EVP_EC_gen("P-384"));
  return key;
}
inline const TestKey& rsa_key() {
  static const TestKey key = make_key(EVP_RSA_gen(2048));
  return key;
}

// The precise wall clock in seconds; time() reads a coarser clock that can
// lag it across a second boundary.
inline std::int64_t wall_clock_secs() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline std::string base64url_decode(std::string text) {
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (text.size() % 4) text.push_back('=');
  return base64_decode_text(text).value_or("<not base64>");
}

struct DecodedJwt {
  std::string header_text;  // as signed, to check member order
  std::string claims_text;
  Json header;
  Json claims;
  bool signature_valid = false;
};

// Verifies header.claims.signature with the key's public half: ES256 wants
// the 64-byte r||s form, RS256 PKCS#1 v1.5.
inline DecodedJwt verify_jwt(const std::string& token, const TestKey& key) {
  DecodedJwt out;
  const auto first = token.find('.'), second = token.rfind('.');
  if (first == std::string::npos || second == first) return out;
  out.header_text = base64url_decode(token.substr(0, first));
  out.claims_text = base64url_decode(token.substr(first + 1, second - first - 1));
  out.header = Json::parse(out.header_text, nullptr, false);
  out.claims = Json::parse(out.claims_text, nullptr, false);
  std::string signature = base64url_decode(token.substr(second + 1));
  if (EVP_PKEY_get_base_id(key.key.get()) == EVP_PKEY_EC) {
    if (signature.size() != 64) return out;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature.data());
    ECDSA_SIG_set0(sig, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int size = i2d_ECDSA_SIG(sig, &der);
    signature.assign(reinterpret_cast<char*>(der), std::size_t(size));
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
  }
  const std::string input = token.substr(0, second);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  out.signature_valid =
      EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key.key.get()) == 1 &&
      EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return out;
}

}  // namespace tavro::testing
