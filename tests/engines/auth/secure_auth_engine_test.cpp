// SecureAuthEngine's one comparison of hashes, signatures and codes.
#include <string>

#include <gtest/gtest.h>

#include "brevimo/secure_auth_engine.h"

namespace {

using brevimo::SecureAuthEngine;

TEST(ConstantTimeCompareTest, IsByteExact) {
  static const struct {
    std::string a;
    std::string b;
    bool equal;
  } kCases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},  // last byte
      {"xbc", "abc", false},  // first byte
      {"a", "ab", false},     // length alone
      {"ab", "a", false},
      {"", "a", false},
      {"ABC", "abc", false},                                    // letter case
      {std::string("a\0b", 3), std::string("a\0c", 3), false},  // past a NUL
      {std::string("a\0b", 3), "a", false},
      {"\xff\x80", "\xff\x80", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
    EXPECT_EQ(SecureAuthEngine::constant_time_compare(c.a, c.b), c.equal);
  }
}

}  // namespace
