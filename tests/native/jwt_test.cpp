#include "base/jwt.hpp"

#include <gtest/gtest.h>

#include "base/md5.hpp"
#include "test_keys.hpp"

namespace tavro {
namespace {

using testing::p256_key;
using testing::p384_key;
using testing::rsa_key;
using testing::verify_jwt;

TEST(Jwt, Es256TokenVerifiesWithThePublicKeyAndKeepsMemberOrder) {
  auto key = load_ec_pkcs8_key(p256_key().pkcs8_pem);
  ASSERT_TRUE(key) << key.error().message;
  const Json header = {{"typ", "JWT"}, {"alg", "ES256"}, {"kid", "KEY123"}};
  const Json claims = {{"iss", "issuer"}, {"iat", 1700000000}, {"exp", 1700001200}, {"aud", "appstoreconnect-v1"}};
  auto token = encode_jwt(header, claims, *key);
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(token->find('='), std::string::npos);
  auto decoded = verify_jwt(*token, p256_key());
  EXPECT_TRUE(decoded.signature_valid);
  EXPECT_EQ(decoded.header_text, R"({"typ":"JWT","alg":"ES256","kid":"KEY123"})");
  EXPECT_EQ(decoded.claims_text, R"({"iss":"issuer","iat":1700000000,"exp":1700001200,"aud":"appstoreconnect-v1"})");
}

TEST(Jwt, Rs256SignsWithPkcs1AndPkcs8Keys) {
  for (const std::string* pem : {&rsa_key().pkcs8_pem, &rsa_key().traditional_pem}) {
    auto key = load_rsa_key(*pem);
    ASSERT_TRUE(key) << key.error().message;
    auto token = encode_jwt(Json{{"typ", "JWT"}, {"alg", "RS256"}}, Json{{"iss", "a@b"}}, *key);
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_TRUE(verify_jwt(*token, rsa_key()).signature_valid);
  }
}

TEST(Jwt, KeyLoadingRefusesOtherKeysAndBlocks) {
  struct Case {
    const char* what;
    Result<SigningKey> (*load)(std::string_view);
    std::string pem;
    std::string error;
  };
  const Case cases[] = {
      {"plain text", load_ec_pkcs8_key, "not a key", "the text is not a PEM block"},
      {"SEC1 block", load_ec_pkcs8_key, p256_key().traditional_pem,
       "the PEM block is EC PRIVATE KEY, not a PKCS#8 PRIVATE KEY"},
      {"RSA in PKCS#8", load_ec_pkcs8_key, rsa_key().pkcs8_pem, "the key is not an elliptic-curve key"},
      {"EC for RSA", load_rsa_key, p256_key().pkcs8_pem, "the key is not an RSA key"},
      {"SEC1 for RSA", load_rsa_key, p256_key().traditional_pem,
       "the PEM block is EC PRIVATE KEY, not an RSA private key"},
      {"certificate", load_rsa_key, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
       "the PEM block is CERTIFICATE, not an RSA private key"},
  };
  for (const auto& c : cases) {
    auto key = c.load(c.pem);
    ASSERT_FALSE(key) << c.what;
    EXPECT_EQ(key.error().message, c.error) << c.what;
  }
  auto garbage = load_rsa_key("-----BEGIN PRIVATE KEY-----\nAAAAAAAA\n-----END PRIVATE KEY-----\n");
  ASSERT_FALSE(garbage);
  EXPECT_TRUE(garbage.error().message.starts_with("malformed PKCS#8 key")) << garbage.error().message;
}

TEST(Jwt, Es256NeedsTheP256Curve) {
  auto key = load_ec_pkcs8_key(p384_key().pkcs8_pem);
  ASSERT_TRUE(key) << key.error().message;
  auto token = encode_jwt(Json{{"typ", "JWT"}, {"alg", "ES256"}}, Json::object(), *key);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message, "ES256 needs a key on the P-256 curve");
}

TEST(Jwt, UnixNowSecsIsTheSystemClock) {
  const std::int64_t before = testing::wall_clock_secs();
  const std::int64_t now = unix_now_secs();
  EXPECT_GE(now, before);
  EXPECT_LE(now, testing::wall_clock_secs());
}

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(md5_hex(input), digest) << input;
}

}  // namespace
}  // namespace tavro
