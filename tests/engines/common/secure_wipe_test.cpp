// secure_wipe: it clears exactly the bytes it is given. (That the compiler
// keeps the stores is a property of how it is written, not something a test
// can watch.)
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"

namespace {

using brevimo::crypto::secure_wipe;

TEST(SecureWipeTest, ZeroesExactlyTheGivenRange) {
  static const struct {
    std::size_t offset;
    std::size_t length;
  } kCases[] = {{0, 0}, {0, 1}, {5, 1}, {3, 17}, {0, 64}, {1, 63}, {63, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
    std::uint8_t buffer[64];
    std::memset(buffer, 0xa5, sizeof(buffer));
    secure_wipe(buffer + c.offset, c.length);
    for (std::size_t i = 0; i < sizeof(buffer); ++i) {
      const bool inside = i >= c.offset && i < c.offset + c.length;
      EXPECT_EQ(buffer[i], inside ? 0 : 0xa5) << "byte " << i;
    }
  }
}

TEST(SecureWipeTest, AcceptsNullWithZeroLengthAndClearsWordsAndStrings) {
  secure_wipe(nullptr, 0);

  std::uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 0xffffffff};
  secure_wipe(words, sizeof(words));
  for (const std::uint32_t word : words) EXPECT_EQ(word, 0U);

  std::string password = "a password long enough to live on the heap";
  secure_wipe(password.data(), password.size());
  EXPECT_EQ(password, std::string(42, '\0'));
}

}  // namespace
