/*
 * Parses minisign public keys and signature files, and checks a file against them with OpenSSL's
 * Ed25519 and BLAKE2b-512. Parsing checks only the line layout, base64, lengths and algorithm tag,
 * then copies the key id, key and signatures into fixed arrays. Verification compares key ids
 * first, then checks the signature over the file, and last the global signature over the signature
 * bytes plus the trusted comment. Prehashed signatures stream the file through BLAKE2b, so only
 * the 64-byte digest is verified as the message.
 */
#include "shell/minisign.hpp"

#include <fcntl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "base/base64.hpp"
#include "base/files.hpp"
#include "base/unique_fd.hpp"

namespace tavro {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The lines of a small text file; a final line feed ends the last line, and
// CR LF line ends are read like LF.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies exactly N bytes starting at `from`; callers check the vector's length first, e.g. 42
// bytes holds 2 + 8 + 32.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes, std::size_t from) {
  std::copy_n(bytes.begin() + std::ptrdiff_t(from), N, out.begin());
}

bool ed25519_verify(const std::array<std::uint8_t, 32>& key, std::string_view message,
                    const std::array<std::uint8_t, 64>& signature) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Failing to build the key or the context counts as a mismatch, not as a separate error.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// BLAKE2b-512 of a file, read in pieces so a large package never sits in memory.
Result<std::string> blake2b_512_of_file(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  // The open error carries only the errno text; verify_minisign_file adds the path.
  if (fd.get() < 0) return fail(errno_text(errno));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) return fail("BLAKE2b-512 is not available");
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), std::size_t(n));
  }
  // Sized for the largest digest, then cut to the size OpenSSL reports, 64 bytes for BLAKE2b-512.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &size);
  digest.resize(size);
  return digest;
}

Result<void> verify_message(const MinisignPublicKey& key, const MinisignSignature& signature,
                            std::string_view message) {
  if (signature.key_id != key.key_id) return fail("the signature was made with another key");
  if (!ed25519_verify(key.key, message, signature.signature)) return fail("the signature does not match the file");
  // The global signature covers the 64 raw signature bytes followed by the trusted comment text
  // without its prefix.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trusted_comment;
  if (!ed25519_verify(key.key, global, signature.global_signature)) {
    return fail("the signature's trusted comment was altered");
  }
  return {};
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text) {
  if (base64_text.empty()) return fail("no update key is configured");
  auto file = base64_decode_text(base64_text);
  if (!file) return fail("update key: base64 decode: " + file.error().message);
  const auto lines = lines_of(*file);
  // Exactly two lines after decoding, so a trailing line feed is accepted but any further line is
  // not.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return fail("update key: not a minisign public key");
  auto bytes = base64_decode(lines[1]);
  // 42 bytes: two-byte algorithm tag, 8-byte key id at offset 2, 32-byte key at offset 10.
  if (!bytes || bytes->size() != 42) return fail("update key: not a minisign public key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return fail("update key: not an Ed25519 key");
  MinisignPublicKey key;
  copy_into(key.key_id, *bytes, 2);
  copy_into(key.key, *bytes, 10);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail("not a minisign signature");
  }
  auto bytes = base64_decode(lines[1]);
  // 74 bytes: tag "Ed" or "ED", key id at offset 2, 64-byte signature at offset 10; the second tag
  // byte picks the legacy or the prehashed form.
  if (!bytes || bytes->size() != 74 || (*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) {
    return fail("not a minisign signature");
  }
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != 64) return fail("not a minisign signature");
  MinisignSignature out;
  out.prehashed = (*bytes)[1] == 'D';
  copy_into(out.key_id, *bytes, 2);
  copy_into(out.signature, *bytes, 10);
  // Kept exactly as it follows the prefix, with any CR already dropped by lines_of, because it
  // must match the bytes the global signature covers.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(out.global_signature, *global, 0);
  return out;
}

Result<void> verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                                  const std::filesystem::path& file) {
  if (!signature.prehashed) {
    // The legacy form signs the file itself, so it has to be read whole.
    auto data = read_whole_file(file);
    if (!data) return fail("read " + file.string() + ": " + data.error().message);
    return verify_message(key, signature, *data);
  }
  // Prehashed form: the digest, not the file, is passed as the signed message.
  auto digest = blake2b_512_of_file(file);
  if (!digest) return fail("read " + file.string() + ": " + digest.error().message);
  return verify_message(key, signature, *digest);
}

}  // namespace tavro
