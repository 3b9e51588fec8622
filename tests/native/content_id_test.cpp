#include "base/content_id.hpp"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(ContentId, KnownValues) {
  const std::pair<std::string, const char*> cases[] = {
      {"abc", "4aa3e4b34416e6c9"},
      {"", "bd60acb658c79e45"},
  };
  for (const auto& [bytes, id] : cases) EXPECT_EQ(content_id(bytes), id) << bytes;
}

// The id is SipHash-1-3 with a zero key over the 8-byte little-endian length
// and the bytes; every tail length and a NUL inside must agree with hashing
// that joined message directly.
TEST(ContentId, IsTheHashOfLengthAndBytes) {
  std::string bytes;
  for (int n = 0; n < 40; ++n) {
    std::string message(8, '\0');
    for (int i = 0; i < 8; ++i) message[i] = static_cast<char>((std::uint64_t(bytes.size()) >> (8 * i)) & 0xFF);
    message += bytes;
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(siphash13(0, 0, message)));
    EXPECT_EQ(content_id(bytes), expected) << n;
    bytes.push_back(static_cast<char>(n * 37));
  }
  EXPECT_NE(content_id(std::string(1, '\0')), content_id(std::string(2, '\0')));
}

}  // namespace
}  // namespace tavro
