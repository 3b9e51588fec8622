/*
 * Computes SipHash-1-3 of a message under a 128-bit key, and content_id's name: that hash over a
 * length word followed by the bytes, printed as 16 hex digits. SipState holds the four state
 * words. hash_words feeds it any prefix words, then the message in 8-byte little-endian words,
 * then a final word holding the leftover bytes and the total length, and finishes with three
 * rounds.
 */
#include "base/content_id.hpp"

#include <bit>
#include <cstring>

namespace tavro {
namespace {

// b must lie between 1 and 63, since b = 0 would shift by 64; the rounds use only 13, 16, 17, 21
// and 32.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  SipState(std::uint64_t k0, std::uint64_t k1)
      : v0(k0 ^ 0x736f6d6570736575ULL),
        v1(k1 ^ 0x646f72616e646f6dULL),
        v2(k0 ^ 0x6c7967656e657261ULL),
        v3(k1 ^ 0x7465646279746573ULL) {}

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

  // One compression round per word: the "1" of SipHash-1-3.
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }

  // Three finishing rounds: the "3".
  std::uint64_t finish() {
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t(p[i]) << (8 * i);
  return m;
}

// Hashes the words of `prefix` (whole words only) and then `message`, as one
// message of their joined bytes.
std::uint64_t hash_words(std::uint64_t k0, std::uint64_t k1, const std::uint64_t* prefix, std::size_t prefix_words,
                         std::string_view message) {
  SipState state(k0, k1);
  for (std::size_t i = 0; i < prefix_words; ++i) state.absorb(prefix[i]);
  const auto* p = reinterpret_cast<const unsigned char*>(message.data());
  // The message size rounded down to a multiple of 8; for example, 13 bytes gives 8 whole bytes
  // and 5 left over.
  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m;
    std::memcpy(&m, p + i, 8);
    // Swapping bytes on big-endian hosts makes every host read the words as little-endian, so the
    // hash is the same on every machine.
    if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
    state.absorb(m);
  }
  const std::uint64_t length = prefix_words * 8 + message.size();
  // Only the low byte of the total length fits in the top byte. For 13 bytes after one prefix
  // word, the length is 21 and the final word is the 5 tail bytes | 21 << 56.
  state.absorb(load_le(p + whole, message.size() - whole) | (length << 56));
  return state.finish();
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view message) {
  return hash_words(k0, k1, nullptr, 0, message);
}

std::string content_id(std::string_view bytes) {
  // The length prefix is exactly one word, so it is absorbed as such.
  const std::uint64_t length = bytes.size();
  const std::uint64_t value = hash_words(0, 0, &length, 1, bytes);
  std::string out(16, '0');
  // Writes the most significant nibble first, padded to 16 digits.
  for (int i = 15; i >= 0; --i) out[15 - i] = "0123456789abcdef"[(value >> (4 * i)) & 15];
  return out;
}

}  // namespace tavro
