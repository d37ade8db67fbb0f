// The engines' own six-digit time-step codes: the code of a step against a
// reference worked out apart, the secret setting and the verification window.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/secure_auth_engine.h"
#include "support/openssl_reference.h"
#include "support/test_support.h"

namespace brevimo {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr char kSecret[] = "VELTAROBREVIMO27";

// ReferenceCode is the code worked out apart from the engine's code path:
// HMAC-SHA-256 keyed with the secret text over the counter text, last four
// bytes big-endian, mod 10^6. The MAC comes from OpenSSL where this target has
// it, else from the engine's HMAC, itself checked against RFC 4231.
std::string ReferenceCode(const std::string& secret, const std::string& counter_text) {
  std::string mac = brevimo_test::OpenSslHmacSha256Hex(
      brevimo_test::Bytes(secret.begin(), secret.end()),
      brevimo_test::Bytes(counter_text.begin(), counter_text.end()));
  if (mac.empty()) mac = SecureAuthEngine::hmac_sha256(secret, counter_text);
  EXPECT_EQ(mac.size(), 64u);
  const auto tail = static_cast<std::uint32_t>(std::stoul(mac.substr(56), nullptr, 16));
  char code[8];
  std::snprintf(code, sizeof code, "%06u", tail % 1000000u);
  return code;
}

std::string CounterText(std::int64_t counter) {
  return std::to_string(static_cast<std::uint64_t>(counter));
}

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(TimeStepCodeTest, CodesMatchReference) {
  static const struct {
    const char* secret;
    std::int64_t time;
    std::int32_t step;
    const char* counter_text;
  } kCases[] = {
      {kSecret, 30, 30, "1"},
      {kSecret, 59, 30, "1"},
      {kSecret, 60, 30, "2"},
      {kSecret, 1, 30, "0"},
      {kSecret, -1, 30, "0"},  // truncation toward zero
      {kSecret, -29, 30, "0"},
      {kSecret, -30, 30, "18446744073709551615"},
      {kSecret, -31, 30, "18446744073709551615"},
      {kSecret, kInt64Max, 30, "307445734561825860"},
      {kSecret, kInt64Min, 30, "18139298339147725756"},
      {kSecret, kInt64Max, 1, "9223372036854775807"},
      {kSecret, kInt64Min, 1, "9223372036854775808"},
      {kSecret, kInt64Max, kInt32Max, "4294967298"},
      {kSecret, kInt64Min, kInt32Max, "18446744069414584318"},
      {kSecret, 1700000000, 1, "1700000000"},
      {"", 30, 30, "1"},
      {"veltarobrevimo27", 30, 30, "1"},
      {"a key longer than the sixty-four byte block of SHA-256, hashed first", 90, 30, "3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.secret) + " @ " + std::to_string(c.time) + "/" +
                 std::to_string(c.step));
    EXPECT_EQ(SecureAuthEngine::generate_totp_code(c.secret, c.time, c.step),
              ReferenceCode(c.secret, c.counter_text));
  }
}

// Known answers worked out apart from OpenSSL, chosen for their leading zeros.
TEST(TimeStepCodeTest, CodesKeepLeadingZeros) {
  EXPECT_EQ(SecureAuthEngine::generate_totp_code(kSecret, -30, 30), "090613");
  EXPECT_EQ(SecureAuthEngine::generate_totp_code(kSecret, 2220, 30), "007812");
  EXPECT_EQ(SecureAuthEngine::generate_totp_code(kSecret, 30, 30), "966851");
}

TEST(TimeStepCodeTest, SecretIsUsedByteForByte) {
  EXPECT_NE(SecureAuthEngine::generate_totp_code(kSecret, 30, 30),
            SecureAuthEngine::generate_totp_code("veltarobrevimo27", 30, 30));
  EXPECT_EQ(SecureAuthEngine::generate_totp_code("", 30, 30).size(), 6u);
}

TEST(TimeStepCodeTest, TimeZeroMeansNow) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::int64_t before = NowSeconds();
    const std::string code = SecureAuthEngine::generate_totp_code(kSecret, 0, 30);
    if (NowSeconds() / 30 != before / 30) continue;  // crossed a step
    EXPECT_EQ(code, ReferenceCode(kSecret, CounterText(before / 30)));
    return;
  }
  FAIL() << "clock kept crossing step boundaries";
}

TEST(TimeStepCodeTest, StepBelowOneIsRefused) {
  const std::string current = SecureAuthEngine::generate_totp_code(kSecret, 0, 30);
  for (const std::int32_t step : {0, -1, -30, kInt32Min}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(SecureAuthEngine::generate_totp_code(kSecret, 30, step), "");
    EXPECT_EQ(SecureAuthEngine::generate_totp_code(kSecret, 0, step), "");
    EXPECT_FALSE(SecureAuthEngine::verify_totp_code(kSecret, current, 1, step));
  }
}

TEST(TimeStepCodeTest, SecretSetting) {
  {
    brevimo_test::ScopedEnv env("BREVIMO_TOTP_SECRET", std::nullopt);
    EXPECT_EQ(SecureAuthEngine::generate_totp_secret(), kSecret);
  }
  {
    brevimo_test::ScopedEnv env("BREVIMO_TOTP_SECRET", "");
    EXPECT_EQ(SecureAuthEngine::generate_totp_secret(), kSecret);
  }
  {
    brevimo_test::ScopedEnv env("BREVIMO_TOTP_SECRET", "JBSWY3DPEHPK3PXP");
    EXPECT_EQ(SecureAuthEngine::generate_totp_secret(), "JBSWY3DPEHPK3PXP");
  }
}

// Rows give the presented code as an offset in steps from the current step.
// Each attempt must run inside one step; it is retried if the clock crossed.
TEST(TimeStepCodeTest, VerifyWindow) {
  static const struct {
    std::int64_t offset;
    std::int32_t window;
    bool accepted;
  } kCases[] = {
      {-1, 1, true}, {0, 1, true},   {1, 1, true},  {-2, 1, false}, {2, 1, false},
      {0, 0, true},  {-1, 0, false}, {1, 0, false}, {0, -1, false}, {0, kInt32Min, false},
      {3, 3, true},  {-3, 3, true},  {4, 3, false},
  };
  constexpr std::int32_t kStep = 30;
  for (const auto& c : kCases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " window " + std::to_string(c.window));
    bool checked = false;
    for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
      const std::int64_t counter = NowSeconds() / kStep;
      const std::string code = ReferenceCode(kSecret, CounterText(counter + c.offset));
      // A refused code may by chance equal one inside the window.
      bool collides = false;
      for (std::int64_t i = -std::int64_t{c.window}; i <= c.window; ++i) {
        collides = collides || code == ReferenceCode(kSecret, CounterText(counter + i));
      }
      const bool got = SecureAuthEngine::verify_totp_code(kSecret, code, c.window, kStep);
      if (NowSeconds() / kStep != counter) continue;
      checked = true;
      if (c.accepted || !collides) {
        EXPECT_EQ(got, c.accepted);
      }
    }
    EXPECT_TRUE(checked) << "clock kept crossing step boundaries";
  }
}

// window * step overflows 32 bits here; the times reach below zero, where
// counters truncate toward zero.
TEST(TimeStepCodeTest, VerifyWithWideOffsets) {
  const std::int64_t now = NowSeconds();
  for (const std::int64_t i : {-2, 2}) {
    SCOPED_TRACE(i);
    const std::int64_t time = now + i * kInt32Max;
    const std::string code = ReferenceCode(kSecret, CounterText(time / kInt32Max));
    EXPECT_TRUE(SecureAuthEngine::verify_totp_code(kSecret, code, 2, kInt32Max));
  }
}

TEST(TimeStepCodeTest, VerifyRejectsWrongLength) {
  const std::string current = SecureAuthEngine::generate_totp_code(kSecret, 0, 30);
  ASSERT_EQ(current.size(), 6u);
  const struct {
    const char* name;
    std::string code;
  } kCases[] = {
      {"empty", ""},
      {"five", current.substr(0, 5)},
      {"seven, valid prefix", current + "0"},
      {"seven, leading zero", "0" + current},
      {"six plus NUL", current + std::string(1, '\0')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(SecureAuthEngine::verify_totp_code(kSecret, c.code, 1, 30));
  }
  EXPECT_FALSE(SecureAuthEngine::verify_totp_code(kSecret, "abcdef", 1, 30));
}

}  // namespace
}  // namespace brevimo
