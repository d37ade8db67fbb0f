// The standard one-time codes: HOTP, TOTP, the window check and the checks
// that say which step or counter matched. Known answers from RFC 4226 and
// RFC 6238.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/otp.h"

namespace {

using brevimo::otp::OtpAlgorithm;
namespace otp = brevimo::otp;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The secrets of RFC 4226 Appendix D and RFC 6238 Appendix B: SHA-1 uses
// the 20-byte one, SHA-256 and SHA-512 the same digits repeated to 32 and
// 64 bytes.
const Bytes kSha1Secret = ToBytes("12345678901234567890");
const Bytes kSha256Secret = ToBytes("12345678901234567890123456789012");
const Bytes kSha512Secret =
    ToBytes("1234567890123456789012345678901234567890123456789012345678901234");

// ---------------------------------------------------------------------------
// HOTP and TOTP

TEST(HotpTest, Rfc4226AppendixD) {
  // RFC 4226, Appendix D: the truncated value of each counter in decimal;
  // a code of N digits is its last N digits.
  static const char* const kTruncated[] = {"1284755224", "1094287082", "0137359152", "1726969429",
                                           "1640338314", "0868254676", "1918287922", "0082162583",
                                           "0673399871", "0645520489"};
  for (std::uint64_t counter = 0; counter < 10; ++counter) {
    for (int digits = 6; digits <= 8; ++digits) {
      SCOPED_TRACE(testing::Message() << "counter " << counter << ", " << digits << " digits");
      const std::string truncated = kTruncated[counter];
      EXPECT_EQ(otp::hotp_code(kSha1Secret, counter, digits, OtpAlgorithm::kSha1),
                truncated.substr(truncated.size() - static_cast<std::size_t>(digits)));
    }
  }
}

TEST(TotpTest, Rfc6238AppendixB) {
  // RFC 6238, Appendix B: 8 digits, a 30-second step, T0 = 0.
  static const struct {
    std::int64_t time;
    const char* sha1;
    const char* sha256;
    const char* sha512;
  } kCases[] = {
      {59, "94287082", "46119246", "90693936"},
      {1111111109, "07081804", "68084774", "25091201"},
      {1111111111, "14050471", "67062674", "99943326"},
      {1234567890, "89005924", "91819424", "93441116"},
      {2000000000, "69279037", "90698825", "38618901"},
      {20000000000, "65353130", "77737706", "47863826"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(otp::totp_code(kSha1Secret, c.time, 30, 8, OtpAlgorithm::kSha1), c.sha1);
    EXPECT_EQ(otp::totp_code(kSha256Secret, c.time, 30, 8, OtpAlgorithm::kSha256), c.sha256);
    EXPECT_EQ(otp::totp_code(kSha512Secret, c.time, 30, 8, OtpAlgorithm::kSha512), c.sha512);
  }
}

TEST(TotpTest, StepsAndBadParameters) {
  const auto code = [](std::int64_t time, std::int64_t period, int digits) {
    return otp::totp_code(kSha1Secret, time, period, digits, OtpAlgorithm::kSha1);
  };
  // A step runs from its first second to the one before the next step.
  EXPECT_EQ(code(0, 30, 6), code(29, 30, 6));
  EXPECT_NE(code(29, 30, 6), code(30, 30, 6));
  EXPECT_EQ(code(30, 30, 6), code(59, 30, 6));
  // The step counter is the same HOTP counter: time 59 / 30 is counter 1.
  EXPECT_EQ(code(59, 30, 6), otp::hotp_code(kSha1Secret, 1, 6, OtpAlgorithm::kSha1));
  // Any period from one second, up to the end of time.
  EXPECT_EQ(
      code(kInt64Max, 1, 6),
      otp::hotp_code(kSha1Secret, static_cast<std::uint64_t>(kInt64Max), 6, OtpAlgorithm::kSha1));
  EXPECT_EQ(code(kInt64Max, kInt64Max, 6), code(1, 1, 6));  // both counter 1

  static const struct {
    const char* name;
    std::int64_t time;
    std::int64_t period;
    int digits;
  } kRefused[] = {
      {"period 0", 59, 0, 6},
      {"negative period", 59, -30, 6},
      {"5 digits", 59, 30, 5},
      {"9 digits", 59, 30, 9},
      {"before T0", -1, 30, 6},
      {"earliest time", kInt64Min, 1, 6},
      {"lowest period", 59, kInt64Min, 6},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code(c.time, c.period, c.digits), std::nullopt);
  }
  EXPECT_EQ(otp::hotp_code(kSha1Secret, 0, 0, OtpAlgorithm::kSha1), std::nullopt);
  EXPECT_EQ(otp::hotp_code(kSha1Secret, 0, -6, OtpAlgorithm::kSha1), std::nullopt);
}

TEST(TotpTest, EmptyKeyStillGivesCodes) {
  // HMAC takes an empty key as a block of zeros.
  const std::optional<std::string> code = otp::totp_code({}, 59, 30, 6, OtpAlgorithm::kSha256);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->size(), 6u);
}

// ---------------------------------------------------------------------------
// verify_totp_code

TEST(VerifyTotpTest, WindowOfSteps) {
  // The code of the 30-second step from 1111111110 to 1111111139.
  const std::string code = *otp::totp_code(kSha1Secret, 1111111111, 30, 8, OtpAlgorithm::kSha1);
  static const struct {
    std::int64_t checked_at;
    std::int32_t window;
    bool accepted;
  } kCases[] = {
      {1111111110, 0, true},
      {1111111139, 0, true},
      {1111111109, 0, false},
      {1111111140, 0, false},
      {1111111109, 1, true},
      {1111111080, 1, true},
      {1111111079, 1, false},
      {1111111140, 1, true},
      {1111111169, 1, true},
      {1111111170, 1, false},
      {1111111170, 2, true},
      {1111111111, -1, false},
      {1111111111, std::numeric_limits<std::int32_t>::min(), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "at " << c.checked_at << ", window " << c.window);
    EXPECT_EQ(otp::verify_totp_code(kSha1Secret, code, c.checked_at, 30, c.window, 8,
                                    OtpAlgorithm::kSha1),
              c.accepted);
  }
}

TEST(VerifyTotpTest, RefusesWrongShapesAndParameters) {
  const std::string code = *otp::totp_code(kSha256Secret, 59, 30, 8, OtpAlgorithm::kSha256);
  const auto verify = [](std::string_view presented, int digits, std::int64_t period,
                         OtpAlgorithm algorithm) {
    return otp::verify_totp_code(kSha256Secret, presented, 59, period, 1, digits, algorithm);
  };
  EXPECT_TRUE(verify(code, 8, 30, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify(code, 8, 30, OtpAlgorithm::kSha1));  // the other hash
  // The last six digits of an 8-digit code are the 6-digit code, so only
  // the length tells a code of 8 digits from one of 6.
  EXPECT_TRUE(verify(code.substr(2), 6, 30, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify(code, 6, 30, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify(code.substr(1), 8, 30, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify(code + "0", 8, 30, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify("", 8, 30, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify(code, 8, 0, OtpAlgorithm::kSha256));
  EXPECT_FALSE(verify(code, 9, 30, OtpAlgorithm::kSha256));
  std::string wrong_digit = code;
  wrong_digit.back() = static_cast<char>(wrong_digit.back() == '9' ? '0' : wrong_digit.back() + 1);
  EXPECT_FALSE(verify(wrong_digit, 8, 30, OtpAlgorithm::kSha256));
}

TEST(VerifyTotpTest, EndsOfTimeStayDefined) {
  // The window is cut to the steps that exist, from 0 to the step of the
  // largest time; nothing overflows on the way (UBSan would stop the run).
  const auto verify = [](const std::string& code, std::int64_t time, std::int64_t period,
                         std::int32_t window) {
    return otp::verify_totp_code(kSha1Secret, code, time, period, window, 6, OtpAlgorithm::kSha1);
  };
  const std::string first = *otp::totp_code(kSha1Secret, 0, 30, 6, OtpAlgorithm::kSha1);
  EXPECT_TRUE(verify(first, 0, 30, 3));
  EXPECT_TRUE(verify(first, -30, 30, 1));  // step -1 reaches step 0
  EXPECT_FALSE(verify(first, -61, 30, 1));
  EXPECT_FALSE(verify(first, kInt64Min, 1, std::numeric_limits<std::int32_t>::max()));
  EXPECT_FALSE(verify(first, kInt64Min, kInt64Max, 0));

  const std::string last = *otp::totp_code(kSha1Secret, kInt64Max, 1, 6, OtpAlgorithm::kSha1);
  EXPECT_TRUE(verify(last, kInt64Max, 1, 3));
  EXPECT_TRUE(verify(last, kInt64Max - 2, 1, 3));
  const std::string last_step = *otp::totp_code(kSha1Secret, kInt64Max, 30, 6, OtpAlgorithm::kSha1);
  EXPECT_TRUE(verify(last_step, kInt64Max, 30, 2));
  EXPECT_TRUE(verify(first, 0, kInt64Max, 1));  // one step holds all of time
}

// ---------------------------------------------------------------------------
// Step counters from a start time T0, and the checks that say which step or
// counter matched

TEST(TotpCounterTest, CountsStepsFromTheStartTime) {
  static const struct {
    std::int64_t time;
    std::int64_t start;
    std::int64_t period;
    std::optional<std::uint64_t> counter;
  } kCases[] = {
      {59, 0, 30, 1},
      {1111111111, 0, 30, 37037037},
      {100, 100, 30, 0},
      {129, 100, 30, 0},
      {130, 100, 30, 1},
      {99, 100, 30, std::nullopt},  // before T0
      {-30, -90, 30, 2},
      {kInt64Max, kInt64Min, 1, ~std::uint64_t{0}},  // the widest span of time
      {kInt64Min, kInt64Min, 1, 0},
      {kInt64Max, 0, kInt64Max, 1},
      {59, 0, 0, std::nullopt},
      {59, 0, -30, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.time << " from " << c.start << " by " << c.period);
    EXPECT_EQ(otp::totp_counter(c.time, c.start, c.period), c.counter);
  }
}

TEST(FindTotpCodeTest, SaysHowManyStepsAwayTheCodeMatched) {
  const auto code_of_step = [](std::uint64_t step) {
    return *otp::hotp_code(kSha1Secret, step, 6, OtpAlgorithm::kSha1);
  };
  constexpr std::int64_t kStart = 1000;  // T0
  // Time 1100 is in step 3 (1090 to 1119) counted from T0.
  static const struct {
    std::uint64_t step;
    std::int32_t window;
    std::optional<std::int64_t> offset;
  } kCases[] = {
      {3, 0, 0},
      {2, 1, -1},
      {4, 1, 1},
      {0, 3, -3},
      {6, 3, 3},
      {7, 3, std::nullopt},
      {1, 1, std::nullopt},
      {3, -1, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", window " << c.window);
    EXPECT_EQ(otp::find_totp_code(kSha1Secret, code_of_step(c.step), 1100, kStart, 30, c.window, 6,
                                  OtpAlgorithm::kSha1),
              c.offset);
  }
  // Before T0 only the window's far end reaches step 0: time 950 would be
  // step -2.
  EXPECT_EQ(
      otp::find_totp_code(kSha1Secret, code_of_step(0), 950, kStart, 30, 2, 6, OtpAlgorithm::kSha1),
      2);
  EXPECT_EQ(
      otp::find_totp_code(kSha1Secret, code_of_step(0), 950, kStart, 30, 1, 6, OtpAlgorithm::kSha1),
      std::nullopt);
  // The ends of the counters: the widest span of time, period 1.
  const std::string last = code_of_step(~std::uint64_t{0});
  EXPECT_EQ(
      otp::find_totp_code(kSha1Secret, last, kInt64Max, kInt64Min, 1, 2, 6, OtpAlgorithm::kSha1),
      0);
  EXPECT_EQ(otp::find_totp_code(kSha1Secret, last, kInt64Max - 1, kInt64Min, 1, 2, 6,
                                OtpAlgorithm::kSha1),
            1);
  // A code of the wrong length is refused at once.
  EXPECT_EQ(otp::find_totp_code(kSha1Secret, code_of_step(3).substr(1), 1100, kStart, 30, 1, 6,
                                OtpAlgorithm::kSha1),
            std::nullopt);
}

TEST(FindTotpCodeTest, SeveralMatchesGiveTheNearestStep) {
  // With 6 digits and an empty key some codes repeat within a window of
  // thousands of steps; find such a pair and check the choice between them.
  const Bytes key;
  std::vector<std::string> codes;
  for (std::uint64_t step = 0; step < 3000; ++step) {
    codes.push_back(*otp::hotp_code(key, step, 6, OtpAlgorithm::kSha1));
  }
  std::uint64_t first = 0, second = 0;
  for (std::uint64_t a = 0; a < codes.size() && second == 0; ++a) {
    for (std::uint64_t b = a + 1; b < codes.size(); ++b) {
      if (codes[a] == codes[b]) {
        first = a;
        second = b;
        break;
      }
    }
  }
  ASSERT_NE(second, 0u) << "no repeated code within 3000 steps";
  SCOPED_TRACE(testing::Message() << "steps " << first << " and " << second);
  const auto offset_at_step = [&](std::uint64_t now) {
    return otp::find_totp_code(key, codes[first], static_cast<std::int64_t>(now), 0, 1,
                               static_cast<std::int32_t>(second - first), 6, OtpAlgorithm::kSha1);
  };
  const std::uint64_t middle = first + (second - first) / 2;
  EXPECT_EQ(offset_at_step(first), 0);
  EXPECT_EQ(offset_at_step(second), 0);
  // At the middle the first is nearer, or as near and earlier.
  EXPECT_EQ(offset_at_step(middle), -static_cast<std::int64_t>(middle - first));
  EXPECT_EQ(offset_at_step(middle + 1), static_cast<std::int64_t>(second - middle - 1));
}

TEST(FindHotpCodeTest, SaysWhichCounterMatched) {
  // RFC 4226, Appendix D: counter 5 gives 254676.
  static const struct {
    std::uint64_t counter;
    std::int32_t look_ahead;
    std::optional<std::uint64_t> matched;
  } kCases[] = {
      {5, 0, 5},
      {0, 5, 5},
      {3, 2, 5},
      {0, 4, std::nullopt},
      {6, 10, std::nullopt},
      {5, -1, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "from " << c.counter << ", look-ahead " << c.look_ahead);
    EXPECT_EQ(
        otp::find_hotp_code(kSha1Secret, "254676", c.counter, c.look_ahead, 6, OtpAlgorithm::kSha1),
        c.matched);
  }
  EXPECT_EQ(otp::find_hotp_code(kSha1Secret, "25467", 5, 1, 6, OtpAlgorithm::kSha1), std::nullopt);
  EXPECT_EQ(otp::find_hotp_code(kSha1Secret, "254676", 5, 1, 9, OtpAlgorithm::kSha1), std::nullopt);
  // The last counter is checked, and nothing wraps to counter 0 after it.
  constexpr std::uint64_t kLast = ~std::uint64_t{0};
  const std::string last = *otp::hotp_code(kSha1Secret, kLast, 6, OtpAlgorithm::kSha1);
  EXPECT_EQ(otp::find_hotp_code(kSha1Secret, last, kLast - 1, 5, 6, OtpAlgorithm::kSha1), kLast);
  const std::string zero = *otp::hotp_code(kSha1Secret, 0, 6, OtpAlgorithm::kSha1);
  EXPECT_EQ(otp::find_hotp_code(kSha1Secret, zero, kLast, 5, 6, OtpAlgorithm::kSha1), std::nullopt);
}

TEST(AlgorithmNameTest, NamesAndParsing) {
  EXPECT_STREQ(otp::algorithm_name(OtpAlgorithm::kSha1), "SHA1");
  EXPECT_STREQ(otp::algorithm_name(OtpAlgorithm::kSha256), "SHA256");
  EXPECT_STREQ(otp::algorithm_name(OtpAlgorithm::kSha512), "SHA512");
  static const struct {
    const char* name;
    std::optional<OtpAlgorithm> parsed;
  } kCases[] = {
      {"sha1", OtpAlgorithm::kSha1},     {"SHA1", OtpAlgorithm::kSha1},
      {"Sha256", OtpAlgorithm::kSha256}, {"sha256", OtpAlgorithm::kSha256},
      {"SHA512", OtpAlgorithm::kSha512}, {"sha-1", std::nullopt},
      {"sha384", std::nullopt},          {"", std::nullopt},
      {"sha1 ", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(otp::parse_algorithm(c.name), c.parsed);
  }
}

}  // namespace
