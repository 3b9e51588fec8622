/*
 * Validates, repairs and splits UTF-8 by walking the bytes one sequence at a time. valid_sequence
 * checks a multi-byte sequence against the well-formed ranges and, on failure, says how many bytes
 * one U+FFFD replaces; is_valid_utf8 and utf8_lossy share it. trim_space and split_space use the
 * lighter sequence_length and decode, which assume valid input, and test each character against a
 * list of Unicode white space.
 */
#include "base/utf8.hpp"

#include <cstdint>

namespace tavro {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid sequence at `at`, or 0 with `invalid` set to how many
// bytes one replacement character stands for.
std::size_t valid_sequence(std::string_view bytes, std::size_t at, std::size_t& invalid) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  // These bound the second byte only; E0, ED, F0 and F4 narrow them, which rules out overlong
  // forms, surrogates and code points above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // C0, C1, F5 to FF and stray continuation bytes start no sequence, so one replacement covers
    // that single byte.
    invalid = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) {
      // Cut off by the end of the input: the bytes seen so far are the longest valid beginning, so
      // a trailing E2 82 gives invalid = 2.
      invalid = i;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    const bool ok = i == 1 ? (byte >= low && byte <= high) : continuation(byte);
    if (!ok) {
      // The bad byte is not counted in invalid, so it starts the next scan: E2 41 becomes U+FFFD
      // followed by "A".
      invalid = i;
      return 0;
    }
  }
  return length;
}

std::uint32_t decode(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead;
  // Keeps the lead's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three, 0x07 for four.
  std::uint32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return point;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

bool is_space(std::uint32_t point) {
  return (point >= 0x09 && point <= 0x0D) || point == 0x20 || point == 0x85 || point == 0xA0 || point == 0x1680 ||
         (point >= 0x2000 && point <= 0x200A) || point == 0x2028 || point == 0x2029 || point == 0x202F ||
         point == 0x205F || point == 0x3000;
}

// Length of the white-space character at `at`, or 0 when it is none.
std::size_t space_at(std::string_view text, std::size_t at) {
  const std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
  // A sequence cut off by the end of the text is not white space.
  if (at + length > text.size()) return 0;
  return is_space(decode(text, at, length)) ? length : 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t invalid = 0;
    const std::size_t n = valid_sequence(text, i, invalid);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      out.push_back(bytes[at++]);
      continue;
    }
    std::size_t invalid = 0;
    const std::size_t length = valid_sequence(bytes, at, invalid);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      at += invalid;
    }
  }
  return out;
}

std::string_view trim_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = space_at(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && continuation(static_cast<unsigned char>(text[start]))) --start;
    if (space_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_space(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  std::size_t field = std::string_view::npos;
  while (at < text.size()) {
    const std::size_t space = space_at(text, at);
    if (space > 0) {
      if (field != std::string_view::npos) fields.push_back(text.substr(field, at - field));
      field = std::string_view::npos;
      at += space;
    } else {
      if (field == std::string_view::npos) field = at;
      // A run is cut only at white space, so consecutive spaces never yield an empty field.
      at += sequence_length(static_cast<unsigned char>(text[at]));
    }
  }
  if (field != std::string_view::npos) fields.push_back(text.substr(field));
  return fields;
}

}  // namespace tavro
