/*
 * Encodes bytes as base64 with the standard or URL-safe alphabet and decodes standard-alphabet
 * text strictly. encode_into and decode_into are templates over the output container, so one code
 * path fills both std::string and std::vector<std::uint8_t>. Decoding takes every quantum but the
 * last on a fast path and checks padding and leftover bits only in the last one. Because the
 * decode table is built from the standard alphabet alone, '-' and '_' are rejected.
 */
#include "base/base64.hpp"

#include <array>

namespace tavro {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t kInvalid = 0xFF;

// Every byte outside the alphabet maps to kInvalid, '=' included; '=' is accepted only in the
// padding positions of the last quantum.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kStandard[i])] = i;
  return table;
}
constexpr auto kDecode = make_decode_table();

template <class Out>
void encode_into(const std::uint8_t* in, std::size_t n, const char* alphabet, bool pad, Out& out) {
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  // A leftover byte gives two symbols plus "==", and two leftover bytes give three plus "=". For
  // example, "M" (0x4D) encodes as "TQ==".
  if (n - i == 1) {
    const std::uint32_t v = std::uint32_t(in[i]) << 16;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    if (pad) out.append("==");
  } else if (n - i == 2) {
    const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    if (pad) out.push_back('=');
  }
}

std::string invalid_symbol(unsigned char c, std::size_t offset) {
  return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}

template <class Out>
Result<void> decode_into(std::string_view text, Out& out) {
  const std::size_t n = text.size();
  // Empty text succeeds and appends nothing.
  if (n == 0) return {};
  // The length must be a multiple of 4, so unpadded text such as base64url_encode's output fails
  // here unless its length happens to be one.
  if (n % 4 != 0) return fail("Invalid input length.");
  std::size_t padding = 0;
  // Only the last two characters can count as padding; an '=' anywhere else fails as an invalid
  // symbol.
  if (text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
  const std::size_t body = n - 4;  // the last quantum is handled on its own
  out.reserve(out.size() + n / 4 * 3);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < body; i += 4) {
    const std::uint8_t a = kDecode[p[i]], b = kDecode[p[i + 1]], c = kDecode[p[i + 2]], d = kDecode[p[i + 3]];
    // Valid values are below 64, so the top two bits are set only for kInvalid. One OR tests all
    // four symbols, and the inner loop runs only to report the first bad offset.
    if ((a | b | c | d) & 0xC0) {
      for (std::size_t k = 0; k < 4; ++k) {
        if (kDecode[p[i + k]] == kInvalid) return fail(invalid_symbol(p[i + k], i + k));
      }
    }
    const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
    out.push_back(static_cast<typename Out::value_type>(v >> 16));
    out.push_back(static_cast<typename Out::value_type>((v >> 8) & 0xFF));
    out.push_back(static_cast<typename Out::value_type>(v & 0xFF));
  }
  // Last quantum: up to two '=' at its end, and the bits that padding drops must be zero.
  std::uint32_t v = 0;
  const std::size_t symbols = 4 - padding;
  for (std::size_t k = 0; k < 4; ++k) {
    const unsigned char ch = p[body + k];
    if (k >= symbols) {
      if (ch != '=') return fail(invalid_symbol(ch, body + k));
      continue;
    }
    const std::uint8_t s = kDecode[ch];
    // Catches an '=' placed before the padding, as in "A=AA", which fails with "Invalid padding".
    if (s == kInvalid) return fail(ch == '=' ? std::string("Invalid padding") : invalid_symbol(ch, body + k));
    // Symbol k fills bits 18 - 6k downward.
    v |= std::uint32_t(s) << (18 - 6 * k);
  }
  // Two padding symbols leave 12 bits, of which 8 are used, so the low 4 bits of the second symbol
  // must be zero. "TR==" fails this check and reports symbol 82 at offset 1.
  if (padding == 2 && (v & 0xFFFF))
    return fail("Invalid last symbol " + std::to_string(p[body + 1]) + ", offset " + std::to_string(body + 1) + ".");
  if (padding == 1 && (v & 0xFF))
    return fail("Invalid last symbol " + std::to_string(p[body + 2]) + ", offset " + std::to_string(body + 2) + ".");
  out.push_back(static_cast<typename Out::value_type>(v >> 16));
  if (padding < 2) out.push_back(static_cast<typename Out::value_type>((v >> 8) & 0xFF));
  if (padding < 1) out.push_back(static_cast<typename Out::value_type>(v & 0xFF));
  return {};
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  encode_into(bytes.data(), bytes.size(), kStandard, true, out);
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  encode_into(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kUrlSafe, false, out);
  return out;
}

// On failure the partly filled output is dropped and only the reason is returned.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  if (auto r = decode_into(text, out); !r) return std::unexpected(r.error());
  return out;
}

Result<std::string> base64_decode_text(std::string_view text) {
  std::string out;
  if (auto r = decode_into(text, out); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace tavro
