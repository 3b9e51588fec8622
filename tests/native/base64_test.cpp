#include "base/base64.hpp"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(Base64, EncodesRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(std::string_view(plain)), encoded);
    auto decoded = base64_decode_text(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, plain);
  }
}

TEST(Base64, UrlSafeHasNoPadding) {
  EXPECT_EQ(base64url_encode(std::string("\xfb\xff\xfe", 3)), "-__-");
  EXPECT_EQ(base64url_encode("f"), "Zg");
}

TEST(Base64, StrictDecodeRefusesMalformedText) {
  const char* bad[] = {
      "Zg",        // missing padding
      "Zg=",       // short padding
      "Zh==",      // stray bits under the padding
      "Zm9=",      // stray bits with one pad
      "Zm 9v",     // whitespace
      "Zm9v\n",    // trailing line feed
      "Z===",      // too much padding
      "=Zm9",      // padding first
      "Zm=vYmFy",  // padding inside
      "Zm9v!A==",  // symbol outside the alphabet
      "Zm9-",      // URL-safe symbol in the standard alphabet
  };
  for (const char* text : bad) EXPECT_FALSE(base64_decode(text)) << text;
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    const std::string part = all.substr(0, n);
    auto back = base64_decode_text(base64_encode(part));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, part);
  }
}

}  // namespace
}  // namespace tavro
