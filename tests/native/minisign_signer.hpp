/*
 * MinisignKey makes a fresh Ed25519 key pair and a random 8-byte key id when constructed. From
 * these it builds the base64 public-key setting and complete signature files. sign signs either
 * the data itself or its BLAKE2b-512 digest. It then signs that signature followed by the trusted
 * comment to make the global signature, using the same key for both.
 */
#pragma once
// A minisign key pair made fresh for a test (no secret key is ever stored),
// and signature files made with it, in the prehashed form ("ED") or the
// legacy one ("Ed").
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/base64.hpp"

namespace tavro::testing {

class MinisignKey {
 public:
  // key_ is a shared_ptr, so copies of a MinisignKey share one key pair instead of generating a
  // new one.
  MinisignKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    RAND_bytes(key_id_.data(), int(key_id_.size()));
  }

  // Another key that claims this one's key id.
  MinisignKey with_key_id_of(const MinisignKey& other) const {
    // out gets its own newly generated key pair, and only the id is copied. Its signatures carry
    // other's id but are made with a different key.
    MinisignKey out;
    out.key_id_ = other.key_id_;
    return out;
  }

  // The configuration's form: base64 of the public-key file.
  std::string public_key_setting() const {
    // The raw public key is the "Ed" tag, the 8 id bytes and the 32 public-key bytes, 42 bytes in
    // all.
    std::string raw = "Ed" + id_bytes() + public_bytes();
    // The whole public-key file text is base64-encoded again, so the key bytes in the setting are
    // encoded twice.
    return base64_encode("untrusted comment: minisign public key " + id_hex() + "\n" + base64_encode(raw) + "\n");
  }

  std::string sign(std::string_view data, bool prehashed = true,
                   const std::string& trusted_comment = "timestamp:1767225600\tfile:tavro") const {
    std::string message(data);
    if (prehashed) {
      unsigned char digest[64];
      unsigned int size = 0;
      EVP_Digest(data.data(), data.size(), digest, &size, EVP_blake2b512(), nullptr);
      message.assign(reinterpret_cast<const char*>(digest), size);
    }
    const std::string signature = ed25519(message);
    // The global signature covers the signature bytes followed by the trusted comment, so editing
    // the comment breaks it.
    const std::string global = ed25519(signature + trusted_comment);
    return "untrusted comment: signature from minisign secret key\n" +
           base64_encode(std::string(prehashed ? "ED" : "Ed") + id_bytes() + signature) +
           "\ntrusted comment: " + trusted_comment + "\n" + base64_encode(global) + "\n";
  }

 private:
  std::string id_bytes() const { return std::string(key_id_.begin(), key_id_.end()); }
  std::string id_hex() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The id is printed from its last byte to its first. Bytes 01 02 … 08 print as
    // "0807060504030201".
    for (auto it = key_id_.rbegin(); it != key_id_.rend(); ++it) {
      out += kHex[*it >> 4];
      out += kHex[*it & 15];
    }
    return out;
  }
  std::string public_bytes() const {
    std::string out(32, '\0');
    std::size_t size = out.size();
    EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(out.data()), &size);
    return out;
  }
  std::string ed25519(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string out(64, '\0');
    std::size_t size = out.size();
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return out;
  }

  std::shared_ptr<EVP_PKEY> key_;
  std::array<unsigned char, 8> key_id_{};
};

}  // namespace tavro::testing
