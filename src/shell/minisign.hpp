#pragma once
// Signatures in the minisign format: Ed25519 over the file itself (algorithm
// "Ed") or over its BLAKE2b-512 digest ("ED", what the signing tool writes by
// default), plus a second signature that binds the trusted comment.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavro {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the file
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature;  // over signature and trusted comment
};

// The configured key: standard base64 of a public-key file (an untrusted
// comment line and a line with the base64 of "Ed", key id and key).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text);

// A signature file's text: untrusted comment, signature, trusted comment,
// global signature, one per line.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Succeeds only when the signature was made by this key over the file's bytes
// and its trusted comment is intact.
Result<void> verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                                  const std::filesystem::path& file);

}  // namespace tavro
