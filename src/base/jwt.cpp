/*
 * Loads PEM private keys into OpenSSL key objects and signs JWTs with them. A key goes through
 * read_pem, then from_pkcs8 or the PKCS#1 reader, then a key-family check. Signing goes through
 * encode_jwt, which picks es256_signature or rs256_signature by the header's alg; both rest on
 * digest_sign with SHA-256. OpenSSL objects live in unique_ptrs holding their free functions, and
 * each failure appends the newest queued OpenSSL reason.
 */
#include "base/jwt.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <vector>

#include "base/base64.hpp"

namespace tavro {
namespace {

// Adapts a C free function into a unique_ptr deleter, so each OpenSSL object is released on every
// return path.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Pkcs8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

// OPENSSL_free is a macro, so these wrap it in functions whose address a Deleter can take.
void free_openssl_string(char* p) { OPENSSL_free(p); }
void free_openssl_bytes(unsigned char* p) { OPENSSL_free(p); }
using OsslText = std::unique_ptr<char, Deleter<char, free_openssl_string>>;
using OsslBytes = std::unique_ptr<unsigned char, Deleter<unsigned char, free_openssl_bytes>>;

// OpenSSL keeps its reasons in a per-thread queue: take the newest and clear it.
std::string openssl_reason() {
  unsigned long code = 0, last = 0;
  while ((code = ERR_get_error()) != 0) last = code;
  // Returns empty when the queue is empty, and otherwise ": reason", so callers can append it
  // straight to their message.
  if (!last) return "";
  char text[256];
  ERR_error_string_n(last, text, sizeof text);
  return std::string(": ") + text;
}

struct PemBlock {
  std::string label;
  std::vector<unsigned char> der;
};

Result<PemBlock> read_pem(std::string_view text) {
  // Old entries are cleared first, so a later openssl_reason reports only what this read caused.
  ERR_clear_error();
  Bio bio(BIO_new_mem_buf(text.data(), int(text.size())));
  if (!bio) return fail("out of memory");
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;
  if (PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) {
    ERR_clear_error();
    return fail("the text is not a PEM block");
  }
  // PEM_read_bio allocated all three buffers; owning them from here on means every return frees
  // them.
  OsslText owned_name(name), owned_header(header);
  OsslBytes owned_data(data);
  // A non-empty header holds the Proc-Type and DEK-Info lines of a legacy encrypted key; only the
  // first block of the text is ever read.
  if (header && *header) return fail("encrypted PEM keys are not supported");
  return PemBlock{name, std::vector<unsigned char>(data, data + length)};
}

Result<SigningKey> from_pkcs8(const PemBlock& block) {
  const unsigned char* p = block.der.data();
  Pkcs8 info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(block.der.size())));
  if (!info) return fail("malformed PKCS#8 key" + openssl_reason());
  EVP_PKEY* key = EVP_PKCS82PKEY(info.get());
  if (!key) return fail("unusable PKCS#8 key" + openssl_reason());
  return SigningKey(key);
}

Result<std::string> digest_sign(const SigningKey& key, std::string_view input) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    return fail("cannot sign with this key" + openssl_reason());
  }
  std::size_t size = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  // The first call, with a null buffer, only reports the largest signature size. The second call
  // signs, and the string is then shrunk to the real length, since an ECDSA DER signature varies
  // by a few bytes.
  if (EVP_DigestSign(ctx.get(), nullptr, &size, data, input.size()) != 1) {
    return fail("signing failed" + openssl_reason());
  }
  std::string signature(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data, input.size()) != 1) {
    return fail("signing failed" + openssl_reason());
  }
  signature.resize(size);
  return signature;
}

// ECDSA gives a DER sequence of r and s; JWS wants both as 32-byte big-endian numbers.
Result<std::string> es256_signature(const SigningKey& key, std::string_view input) {
  char group[64] = {};
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC ||
      EVP_PKEY_get_group_name(key.get(), group, sizeof group, nullptr) != 1 ||
      std::string_view(group) != "prime256v1") {
    // Clears whatever the group-name query queued, so it cannot show up in a later reason.
    ERR_clear_error();
    return fail("ES256 needs a key on the P-256 curve");
  }
  auto der = digest_sign(key, input);
  if (!der) return der;
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &p, long(der->size())));
  if (!sig) return fail("signing failed" + openssl_reason());
  std::string out(64, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  // BN_bn2binpad left-pads each number with zeros to exactly 32 bytes, so an r with a leading zero
  // byte still fills its half; a number that does not fit fails.
  if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), bytes, 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), bytes + 32, 32) != 32) {
    return fail("signing failed" + openssl_reason());
  }
  return out;
}

Result<std::string> rs256_signature(const SigningKey& key, std::string_view input) {
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return fail("RS256 needs an RSA key");
  return digest_sign(key, input);
}

}  // namespace

SigningKey::SigningKey(EVP_PKEY* key) : key_(key) {}
void SigningKey::Free::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

Result<SigningKey> load_ec_pkcs8_key(std::string_view pem) {
  auto block = read_pem(pem);
  if (!block) return std::unexpected(block.error());
  if (block->label != "PRIVATE KEY") return fail("the PEM block is " + block->label + ", not a PKCS#8 PRIVATE KEY");
  auto key = from_pkcs8(*block);
  if (!key) return key;
  if (EVP_PKEY_get_base_id(key->get()) != EVP_PKEY_EC) return fail("the key is not an elliptic-curve key");
  return key;
}

Result<SigningKey> load_rsa_key(std::string_view pem) {
  auto block = read_pem(pem);
  if (!block) return std::unexpected(block.error());
  if (block->label == "RSA PRIVATE KEY") {
    const unsigned char* p = block->der.data();
    // A PKCS#1 block holds the bare RSA key, which is read directly as an RSA private key; a label
    // other than the two accepted ones fails with that label named.
    EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, long(block->der.size()));
    if (!key) return fail("malformed PKCS#1 RSA key" + openssl_reason());
    return SigningKey(key);
  }
  if (block->label != "PRIVATE KEY") return fail("the PEM block is " + block->label + ", not an RSA private key");
  auto key = from_pkcs8(*block);
  if (!key) return key;
  if (EVP_PKEY_get_base_id(key->get()) != EVP_PKEY_RSA) return fail("the key is not an RSA key");
  return key;
}

Result<std::string> encode_jwt(const Json& header, const Json& claims, const SigningKey& key) {
  const auto alg = header.find("alg");
  std::string input = base64url_encode(header.dump()) + "." + base64url_encode(claims.dump());
  // Starts as a failure, so a missing alg, a non-string alg, or any value other than ES256 or
  // RS256 returns this text.
  Result<std::string> signature = fail("unsupported signing algorithm");
  if (alg != header.end() && *alg == "ES256") signature = es256_signature(key, input);
  if (alg != header.end() && *alg == "RS256") signature = rs256_signature(key, input);
  if (!signature) return signature;
  return input + "." + base64url_encode(*signature);
}

std::int64_t unix_now_secs() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tavro
