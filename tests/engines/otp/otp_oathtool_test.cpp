// The standard one-time codes against oathtool (OATH Toolkit), the reference
// peer: random secrets, times, periods, digit counts and the three hashes. Skipped
// where oathtool was not found when the tests were configured.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/otp.h"
#include "support/test_support.h"

namespace {

using brevimo::otp::OtpAlgorithm;
namespace otp = brevimo::otp;

// Codes beyond the first that oathtool writes, one step (or counter) each.
constexpr int kExtraCodes = 3;

// Oathtool returns the path of oathtool, or "" when the test must skip.
std::string Oathtool() {
  const std::string path = BREVIMO_OATHTOOL_PATH;
  return brevimo_test::HostToolsAvailable() ? path : "";
}

// RunOathtool runs oathtool with |args| and returns the codes it printed,
// one per line.
std::vector<std::string> RunOathtool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Oathtool()};
  argv.insert(argv.end(), args.begin(), args.end());
  const brevimo_test::ProcessResult result = brevimo_test::RunProcess(argv);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> codes;
  for (std::size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    codes.push_back(result.out.substr(start, end - start));
  }
  return codes;
}

// RandomSecret returns random bytes of a typical or a random length.
std::vector<std::uint8_t> RandomSecret(std::mt19937_64& random) {
  static const std::size_t kLengths[] = {10, 16, 20, 32, 64};
  const std::size_t pick = random() % 6;
  const std::size_t length = pick < 5 ? kLengths[pick] : 1 + random() % 100;
  std::vector<std::uint8_t> secret(length);
  for (std::uint8_t& byte : secret) byte = static_cast<std::uint8_t>(random());
  return secret;
}

TEST(OathtoolTest, TotpCodesMatch) {
  if (Oathtool().empty()) GTEST_SKIP() << "oathtool is not available to this test";
  std::mt19937_64 random(6238);
  for (int round = 0; round < 24; ++round) {
    const std::vector<std::uint8_t> secret = RandomSecret(random);
    static const OtpAlgorithm kAlgorithms[] = {OtpAlgorithm::kSha1, OtpAlgorithm::kSha256,
                                               OtpAlgorithm::kSha512};
    const OtpAlgorithm algorithm = kAlgorithms[round % 3];
    const int digits = 6 + (round / 3) % 3;
    const std::int64_t period = round % 4 == 0 ? 30 : 1 + static_cast<std::int64_t>(random() % 300);
    const auto time = static_cast<std::int64_t>(random() % (std::uint64_t{1} << 35));
    const std::string base32 = otp::base32_encode(secret.data(), secret.size());
    SCOPED_TRACE(testing::Message()
                 << "secret " << base32 << ", " << otp::algorithm_name(algorithm) << ", " << digits
                 << " digits, period " << period << ", time " << time);

    const std::vector<std::string> expected = RunOathtool(
        {std::string("--totp=") + otp::algorithm_name(algorithm), "--base32",
         "--digits=" + std::to_string(digits), "--time-step-size=" + std::to_string(period) + "s",
         "--now=@" + std::to_string(time), "--window=" + std::to_string(kExtraCodes), base32});
    ASSERT_EQ(expected.size(), std::size_t{kExtraCodes + 1});
    for (int k = 0; k <= kExtraCodes; ++k) {
      EXPECT_EQ(otp::totp_code(secret, time + k * period, period, digits, algorithm),
                expected[static_cast<std::size_t>(k)])
          << "step +" << k;
      EXPECT_TRUE(otp::verify_totp_code(secret, expected[static_cast<std::size_t>(k)], time, period,
                                        kExtraCodes, digits, algorithm))
          << "step +" << k;
    }
  }
}

TEST(OathtoolTest, HotpCodesMatch) {
  if (Oathtool().empty()) GTEST_SKIP() << "oathtool is not available to this test";
  std::mt19937_64 random(4226);
  for (int round = 0; round < 8; ++round) {
    const std::vector<std::uint8_t> secret = RandomSecret(random);
    const int digits = 6 + round % 3;
    // Small, random and the largest counters (oathtool's HOTP is SHA-1).
    const std::uint64_t counter = round == 0   ? 0
                                  : round == 1 ? ~std::uint64_t{0} - kExtraCodes
                                               : random() >> (round * 7);
    const std::string base32 = otp::base32_encode(secret.data(), secret.size());
    SCOPED_TRACE(testing::Message() << "secret " << base32 << ", counter " << counter);

    const std::vector<std::string> expected =
        RunOathtool({"--hotp", "--base32", "--digits=" + std::to_string(digits),
                     "--counter=" + std::to_string(counter),
                     "--window=" + std::to_string(kExtraCodes), base32});
    ASSERT_EQ(expected.size(), std::size_t{kExtraCodes + 1});
    for (int k = 0; k <= kExtraCodes; ++k) {
      EXPECT_EQ(otp::hotp_code(secret, counter + static_cast<std::uint64_t>(k), digits,
                               OtpAlgorithm::kSha1),
                expected[static_cast<std::size_t>(k)])
          << "counter +" << k;
    }
  }
}

}  // namespace
