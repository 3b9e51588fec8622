#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace tavro {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, LossyReplacesEachInvalidSequenceOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"caf\xE9", "caf" + R},
      {"\x80\xBF", R + R},                  // lone continuation bytes
      {"a\xE2\x82z", "a" + R + "z"},        // a 3-byte sequence cut short is one error
      {"\xF0\x9F\x98", R},                  // cut short at the end
      {"\xC0\xAF", R + R},                  // overlong lead is never valid
      {"\xE0\x80\xAF", R + R + R},          // overlong 3-byte form
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xFF\xFEok", R + R + "ok"},
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8_lossy(bytes), text) << bytes;
}

TEST(Utf8, TrimsAndSplitsAtUnicodeWhiteSpace) {
  const std::tuple<std::string, std::string, std::vector<std::string>> cases[] = {
      {"", "", {}},
      {" \t\r\n", "", {}},
      {"  Pixel 7\r\n", "Pixel 7", {"Pixel", "7"}},
      {"\xC2\xA0Pixel\xE3\x80\x80", "Pixel", {"Pixel"}},  // no-break space, ideographic space
      {"a\xE2\x80\x83\xE2\x80\x83"
       "b",
       "a\xE2\x80\x83\xE2\x80\x83"
       "b",
       {"a", "b"}},  // em spaces inside stay
      {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9", {"\xC3\xA9t\xC3\xA9"}},
      {"x\x0B\x0Cy", "x\x0B\x0Cy", {"x", "y"}},
      {"\xE2\x80\x8Bzero-width\xE2\x80\x8B",
       "\xE2\x80\x8Bzero-width\xE2\x80\x8B",  // not white space
       {"\xE2\x80\x8Bzero-width\xE2\x80\x8B"}},
  };
  for (const auto& [text, trimmed, fields] : cases) {
    EXPECT_EQ(trim_space(text), trimmed) << text;
    std::vector<std::string> got;
    for (auto field : split_space(text)) got.emplace_back(field);
    EXPECT_EQ(got, fields) << text;
  }
}

}  // namespace
}  // namespace tavro
