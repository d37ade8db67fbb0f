// brevimo otp code and verify, end to end: the RFC 4226 and RFC 6238
// tables, oathtool as the reference peer, which step or counter a check
// matched, and the options refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tool/tool_test_support.h"

namespace {

using brevimo_tool_test::Args;
using brevimo_tool_test::Base32;
using brevimo_tool_test::Concat;
using brevimo_tool_test::kOathtool;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::ToolTest;

// The secrets of RFC 4226 Appendix D and RFC 6238 Appendix B: the digits
// repeated to 20 bytes (SHA-1), 32 (SHA-256) and 64 (SHA-512).
const std::string kSeed20 = "12345678901234567890";
const std::string kSeed32 = "12345678901234567890123456789012";
const std::string kSeed64 = "1234567890123456789012345678901234567890123456789012345678901234";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15u];
  }
  return hex;
}

using OtpCommandsTest = ToolTest;

TEST_F(OtpCommandsTest, Rfc4226AndRfc6238Tables) {
  // RFC 4226, Appendix D: counters 0 to 9, as ten codes from counter 0.
  Write("seed20.b32", Base32(kSeed20) + "\n");
  const ProcessResult hotp = Run(
      {"otp", "code", "--secret-file", "seed20.b32", "--hotp", "--counter", "0", "--count", "10"});
  EXPECT_EQ(hotp.exit_status, 0) << hotp.err;
  EXPECT_EQ(hotp.out,
            "755224\n287082\n359152\n969429\n338314\n254676\n287922\n162583\n399871\n520489\n");

  // RFC 6238, Appendix B, 8 digits: the three hashes, the seeds given in
  // hexadecimal (upper case, spaced, as a person might paste them) and the
  // times in each form the tool reads.
  Write("seed20.hex", Hex(kSeed20) + "\n");
  Write("seed32.hex", Hex(kSeed32).insert(8, " ") + "\r\n");
  Write("seed64.hex", Hex(kSeed64));
  static const struct {
    const char* time;
    const char* sha1;
    const char* sha256;
    const char* sha512;
  } kCases[] = {
      {"59", "94287082", "46119246", "90693936"},
      {"@1111111109", "07081804", "68084774", "25091201"},
      {"2005-03-18T01:58:31Z", "14050471", "67062674", "99943326"},
      {"2009-02-13 23:31:30", "89005924", "91819424", "93441116"},
      {"2033-05-18T03:33:20Z", "69279037", "90698825", "38618901"},
      {"20000000000", "65353130", "77737706", "47863826"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.time);
    for (const auto& [file, algorithm, expected] :
         {std::tuple{"seed20.hex", "sha1", c.sha1}, std::tuple{"seed32.hex", "SHA256", c.sha256},
          std::tuple{"seed64.hex", "sha512", c.sha512}}) {
      const ProcessResult result = Run({"otp", "code", "--secret-file", file, "--hex", "--digits",
                                        "8", "--algorithm", algorithm, "--time", c.time});
      EXPECT_EQ(result.exit_status, 0) << algorithm << ": " << result.err;
      EXPECT_EQ(result.out, std::string(expected) + "\n") << algorithm;
    }
  }
}

TEST_F(OtpCommandsTest, CodesMatchOathtool) {
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  std::mt19937 random(4226);
  std::string bytes(20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  Write("secret.b32", Base32(bytes) + "\n");
  Write("secret.hex", Hex(bytes) + "\n");
  std::string long_bytes(64, '\0');
  for (char& byte : long_bytes) byte = static_cast<char>(random());
  Write("long.hex", Hex(long_bytes) + "\n");
  static const struct {
    Args ours;    // after "otp code"
    Args theirs;  // oathtool's options before the key
    const char* key_file;
    bool base32;
  } kCases[] = {
      // HOTP counters 0, 1 and 2^40, several codes each.
      {{"--hotp", "--counter", "0", "--count", "3"},
       {"--hotp", "-c", "0", "-w", "2"},
       "secret.b32",
       true},
      {{"--hotp", "--counter", "1"}, {"--hotp", "-c", "1"}, "secret.hex", false},
      {{"--hotp", "--counter", "1099511627776", "--count", "5", "--digits", "8"},
       {"--hotp", "-c", "1099511627776", "-w", "4", "-d", "8"},
       "secret.b32",
       true},
      // TOTP with each hash, a start time T0, periods and counts.
      {{"--time", "@1700000000", "--count", "4"},
       {"--totp", "-N", "@1700000000", "-w", "3"},
       "secret.b32",
       true},
      {{"--algorithm", "sha256", "--period", "60", "--time", "2026-01-01T00:00:00Z"},
       {"--totp=sha256", "-s", "60s", "-N", "2026-01-01 00:00:00 UTC"},
       "secret.hex",
       false},
      {{"--algorithm", "sha512", "--digits", "7", "--start", "1000", "--time", "123456789",
        "--count", "2"},
       {"--totp=sha512", "-d", "7", "-S", "@1000", "-N", "@123456789", "-w", "1"},
       "long.hex",
       false},
      {{"--algorithm", "sha512", "--start", "2020-02-29 12:00:00", "--time",
        "2020-03-01T00:00:00Z"},
       {"--totp=sha512", "-S", "2020-02-29 12:00:00 UTC", "-N", "2020-03-01 00:00:00 UTC"},
       "secret.b32",
       true},
  };
  for (const auto& c : kCases) {
    Args ours_args = Concat({"otp", "code", "--secret-file", c.key_file}, c.ours);
    if (!c.base32) ours_args.emplace_back("--hex");
    const ProcessResult ours = Run(ours_args);
    Args theirs_args = c.theirs;
    if (c.base32) theirs_args.emplace_back("--base32");
    theirs_args.emplace_back("-");
    const ProcessResult theirs = RunPeer(kOathtool, theirs_args, Read(c.key_file));
    SCOPED_TRACE(testing::PrintToString(c.ours));
    ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
    EXPECT_EQ(ours.exit_status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
  }
}

TEST_F(OtpCommandsTest, VerifySaysWhichStepOrCounterMatched) {
  Write("seed20.b32", Base32(kSeed20));
  // RFC 6238's SHA-1 code at 1111111111 (step 37037037), 6 digits, written
  // as an app shows it.
  const std::string code = "050 471";
  static const struct {
    const char* time;
    const char* window;
    int status;
    const char* out;
  } kTotp[] = {
      {"1111111111", "0", 0, "valid: yes\noffset: 0\n"},
      {"1111111141", "1", 0, "valid: yes\noffset: -1\n"},  // the device's clock is behind
      {"1111111081", "1", 0, "valid: yes\noffset: 1\n"},   // ahead
      {"1111111171", "1", 1, "valid: no\n"},
      {"1111111171", "2", 0, "valid: yes\noffset: -2\n"},
      {"1111111141", "0", 1, "valid: no\n"},
  };
  for (const auto& c : kTotp) {
    SCOPED_TRACE(testing::Message() << c.time << " window " << c.window);
    const ProcessResult result = Run({"otp", "verify", code, "--secret-file", "seed20.b32",
                                      "--time", c.time, "--window", c.window});
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  // The same with a start time: step 0 begins at T0.
  const ProcessResult from_start =
      Run({"otp", "verify", "755224", "--secret-file", "seed20.b32", "--start",
           "2026-01-01T00:00:00Z", "--time", "2026-01-01T00:00:31Z"});
  EXPECT_EQ(from_start.out, "valid: yes\noffset: -1\n") << from_start.err;

  // HOTP: counter 5 is 254676 (RFC 4226); the caller stores 6 next.
  static const struct {
    const char* counter;
    const char* window;
    int status;
    const char* out;
  } kHotp[] = {
      {"5", "0", 0, "valid: yes\ncounter: 5\n"},
      {"3", "2", 0, "valid: yes\ncounter: 5\n"},
      {"3", "1", 1, "valid: no\n"},
      {"6", "1000", 1, "valid: no\n"},
  };
  for (const auto& c : kHotp) {
    SCOPED_TRACE(testing::Message() << "counter " << c.counter << " window " << c.window);
    const ProcessResult result = Run({"otp", "verify", "254 676", "--secret-file", "seed20.b32",
                                      "--hotp", "--counter", c.counter, "--window", c.window});
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(OtpCommandsTest, VerifyAgreesWithOathtool) {
  // oathtool prints the distance of the matching step (without its sign)
  // or the counters after the first.
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  Write("seed64.hex", Hex(kSeed64));
  const std::string key = Hex(kSeed64);
  for (const char* shift : {"-60", "0", "90"}) {
    const std::string at = std::to_string(1700000000 + std::stoll(shift));
    const ProcessResult code = Run({"otp", "code", "--secret-file", "seed64.hex", "--hex",
                                    "--algorithm", "sha512", "--time", "1700000000"});
    ASSERT_EQ(code.exit_status, 0) << code.err;
    const std::string value = code.out.substr(0, code.out.size() - 1);
    const ProcessResult ours = Run({"otp", "verify", value, "--secret-file", "seed64.hex", "--hex",
                                    "--algorithm", "sha512", "--time", at, "--window", "3"});
    const ProcessResult theirs =
        RunPeer(kOathtool, {"--totp=sha512", "-N", "@" + at, "-w", "3", key, value});
    SCOPED_TRACE(shift);
    ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
    const std::string distance = std::to_string(std::llabs(std::stoll(shift)) / 30);
    EXPECT_EQ(theirs.out, distance + "\n");
    EXPECT_EQ(ours.out, "valid: yes\noffset: " + std::to_string(-std::stoll(shift) / 30) + "\n");
  }
  // HOTP: RFC 4226's counter 3 is 969429.
  Write("seed20.hex", Hex(kSeed20));
  const ProcessResult ours = Run({"otp", "verify", "969429", "--secret-file", "seed20.hex", "--hex",
                                  "--hotp", "--counter", "1", "--window", "5"});
  const ProcessResult theirs =
      RunPeer(kOathtool, {"--hotp", "-c", "1", "-w", "5", Hex(kSeed20), "969429"});
  EXPECT_EQ(theirs.out, "2\n");  // two counters after the first
  EXPECT_EQ(ours.out, "valid: yes\ncounter: 3\n");
}

TEST_F(OtpCommandsTest, RefusedOptionsAndSecrets) {
  Write("good.b32", Base32(kSeed20));
  Write("odd.hex", "3132333\n");
  Write("bad.hex", "31 32 3g\n");
  static const struct {
    Args args;  // after "otp"
    const char* message;
  } kCases[] = {
      {{"verify", "1", "--window", "1001"}, "--window: expected a whole number from 0 to 1000"},
      {{"verify", "1", "--window", "2147483647"}, "from 0 to 1000"},
      {{"code", "--counter", "5"}, "--counter goes with --hotp"},
      {{"code", "--hotp"}, "--hotp needs --counter N"},
      {{"code", "--hotp", "--counter", "1", "--time", "59"}, "do not go with it"},
      {{"code", "--hotp", "--counter", "1", "--period", "60"}, "do not go with it"},
      {{"code", "--hotp", "--counter", "-1"}, "--counter: expected a whole number from 0 to"},
      {{"code", "--hotp", "--counter", "18446744073709551616"}, "--counter: "},
      {{"code", "--hotp", "--counter", "18446744073709551615", "--count", "2"}, "no counters past"},
      {{"code", "--count", "0"}, "--count: expected a whole number from 1 to 1000"},
      {{"code", "--count", "1001"}, "--count: "},
      {{"verify", "1", "--count", "2"}, "--count"},  // verify has no --count
      {{"code", "--time", "2023-02-29T00:00:00Z"}, "--time: expected Unix seconds"},
      {{"code", "--time", "2026-01-01T24:00:00Z"}, "--time: "},
      {{"code", "--time", "2026-1-1 00:00:00"}, "--time: "},
      {{"code", "--time", "9223372036854775808"}, "--time: "},
      {{"code", "--start", "yesterday"}, "--start: "},
      {{"code", "--start", "100", "--time", "99"}, "before the start time 100"},
      {{"code", "--algorithm", "sha384"}, "--algorithm: expected sha1, sha256 or sha512"},
      {{"code", "--scheme", "engine", "--hotp", "--counter", "1"}, "--scheme engine"},
      {{"code", "--scheme", "engine", "--start", "5"}, "--start does not go with --scheme engine"},
  };
  for (const auto& c : kCases) {
    const Args args = Concat(Concat({"otp"}, c.args), {"--secret-file", "good.b32"});
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  for (const char* file : {"odd.hex", "bad.hex", "good.b32"}) {
    const ProcessResult result = Run({"otp", "code", "--hex", "--secret-file", file});
    EXPECT_EQ(result.exit_status, 2) << file;
    EXPECT_NE(result.err.find(std::string(file) + ": not hexadecimal"), std::string::npos)
        << result.err;
  }
}

}  // namespace
