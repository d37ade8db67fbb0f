// brevimo otp code and verify, end to end: the RFC 4226 and RFC 6238
// tables, oathtool as the reference peer, enrolment records and the options
// beside them, which step or counter a check matched, why a code is not
// one, the engine's own scheme, and the options refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "brevimo/secure_auth_engine.h"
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

// Returns the bytes as upper-case hexadecimal, two digits per byte with the high nibble first, so
// "12" becomes "3132". An empty string gives an empty string. The tests use it both to write --hex
// secret files and to hand oathtool its key.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // The cast to unsigned char matters: a plain char above 0x7F may be negative, and shifting it
    // would index kDigits out of range.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15u];
  }
  return hex;
}

using OtpCommandsTest = ToolTest;

// Every secret file here decodes to the same RFC seed bytes, so each form of input must give the
// published codes exactly.
TEST_F(OtpCommandsTest, Rfc4226AndRfc6238Tables) {
  // RFC 4226, Appendix D: counters 0 to 9, as ten codes from counter 0.
  Write("seed20.b32", Base32(kSeed20) + "\n");
  // --count 10 prints the codes of counters 0 through 9, one per line, so the output is the whole
  // Appendix D table.
  const ProcessResult hotp = Run(
      {"otp", "code", "--secret-file", "seed20.b32", "--hotp", "--counter", "0", "--count", "10"});
  EXPECT_EQ(hotp.exit_status, 0) << hotp.err;
  EXPECT_EQ(hotp.out,
            "755224\n287082\n359152\n969429\n338314\n254676\n287922\n162583\n399871\n520489\n");

  // RFC 6238, Appendix B, 8 digits: the three hashes, the seeds given in
  // hexadecimal (upper case, spaced, as a person might paste them) and in
  // Base32 (the second as pasted: lower case, spaced, CRLF), and the times
  // in each form the tool reads.
  Write("seed20.hex", Hex(kSeed20) + "\n");
  // The hex of 32 bytes is 64 characters. The insert puts a space after the fourth byte, and the
  // line ends in CRLF, so the hex reader must skip both.
  Write("seed32.hex", Hex(kSeed32).insert(8, " ") + "\r\n");
  // No trailing newline at all, so the reader must not need one.
  Write("seed64.hex", Hex(kSeed64));
  Write("seed32.pasted",
        "gezd gnbv gy3t qojq gezd gnbv gy3t qojq gezd gnbv gy3t qojq geza====\r\n");
  // The times cover plain seconds, "@" seconds, ISO with Z, a space-separated date with no zone
  // (read as UTC for the RFC code to match), and 20000000000. That last one is above 2^32
  // (4294967296), so seconds held in 32 bits would give the wrong step.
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
    // Five runs per time: each seed in hex, plus two Base32 files. "SHA256" in upper case checks
    // that the algorithm name is read without regard to case.
    for (const auto& [file, algorithm, expected] :
         {std::tuple{"seed20.hex", "sha1", c.sha1}, std::tuple{"seed32.hex", "SHA256", c.sha256},
          std::tuple{"seed64.hex", "sha512", c.sha512}, std::tuple{"seed20.b32", "sha1", c.sha1},
          std::tuple{"seed32.pasted", "sha256", c.sha256}}) {
      Args args = {"otp", "code",        "--secret-file", file,     "--digits",
                   "8",   "--algorithm", algorithm,       "--time", c.time};
      // Only the hex files get --hex; without it the secret file is read as Base32.
      if (std::string(file).find(".hex") != std::string::npos) args.emplace_back("--hex");
      const ProcessResult result = Run(args);
      EXPECT_EQ(result.exit_status, 0) << algorithm << ": " << result.err;
      EXPECT_EQ(result.out, std::string(expected) + "\n") << algorithm;
    }
  }
}

// Records made from the RFC's secrets give the RFC's codes with no option
// but the time or counter: every setting comes from the record.
TEST_F(OtpCommandsTest, RecordsGiveTheRfcCodes) {
  // An ASSERT inside a lambda returns only from the lambda. A failed import is recorded, but the
  // test goes on to its later expectations.
  const auto import = [this](const std::string& file, const std::string& uri) {
    // The otpauth URI goes in on standard input with a newline, and import writes the record to
    // the named file.
    const ProcessResult result = Run({"otp", "import", "--secret-file", file}, uri + "\n");
    ASSERT_EQ(result.exit_status, 0) << result.err;
  };
  import("hotp.record", "otpauth://hotp/RFC:4226?secret=" + Base32(kSeed20) + "&counter=3");
  // The record's counter by default, --counter in its place.
  EXPECT_EQ(Run({"otp", "code", "--secret-file", "hotp.record", "--count", "3"}).out,
            "969429\n338314\n254676\n");
  // --counter 0 replaces the record's counter 3 for this run. The next line shows that --hotp,
  // which agrees with the record's type, is accepted.
  EXPECT_EQ(Run({"otp", "code", "--secret-file", "hotp.record", "--counter", "0"}).out, "755224\n");
  EXPECT_EQ(Run({"otp", "code", "--secret-file", "hotp.record", "--hotp", "--counter", "9"}).out,
            "520489\n");
  // The window starts at the record's counter 3 and looks five ahead, to counter 8. 162583 is
  // counter 7 in RFC 4226's table, and verify reports that counter.
  const ProcessResult hotp_verified =
      Run({"otp", "verify", "162583", "--secret-file", "hotp.record", "--window", "5"});
  EXPECT_EQ(hotp_verified.out, "valid: yes\ncounter: 7\n") << hotp_verified.err;
  // HOTP with SHA-256 and SHA-512, which RFC 4226 has not: RFC 6238's codes
  // are the HOTP codes of their steps (59 s is step 1, 1111111109 s step
  // 37037036).
  import("hotp256.record", "otpauth://hotp/RFC:hotp256?secret=" + Base32(kSeed32) +
                               "&algorithm=SHA256&digits=8&counter=1");
  import("hotp512.record", "otpauth://hotp/RFC:hotp512?secret=" + Base32(kSeed64) +
                               "&algorithm=SHA512&digits=8&counter=37037036");
  // Record counter 1 is the step of 59 s at 30 s periods (59 / 30 = 1), so this is RFC 6238's
  // SHA-256 code at 59.
  EXPECT_EQ(Run({"otp", "code", "--secret-file", "hotp256.record"}).out, "46119246\n");
  // 1111111109 / 30 = 37037036.97, so step 37037036, whose SHA-256 code is the table's 68084774.
  EXPECT_EQ(Run({"otp", "code", "--secret-file", "hotp256.record", "--counter", "37037036"}).out,
            "68084774\n");
  EXPECT_EQ(Run({"otp", "code", "--secret-file", "hotp512.record"}).out, "25091201\n");

  // RFC 6238, Appendix B: 8 digits, the three hashes.
  import("sha1.record", "otpauth://totp/RFC:sha1?secret=" + Base32(kSeed20) + "&digits=8");
  import("sha256.record",
         "otpauth://totp/RFC:sha256?secret=" + Base32(kSeed32) + "&digits=8&algorithm=SHA256");
  import("sha512.record",
         "otpauth://totp/RFC:sha512?secret=" + Base32(kSeed64) + "&digits=8&algorithm=SHA512");
  // These times add a " UTC" suffix and an ISO form with no zone, both read as UTC.
  static const struct {
    const char* time;
    const char* sha1;
    const char* sha256;
    const char* sha512;
  } kCases[] = {
      {"59", "94287082", "46119246", "90693936"},
      {"2005-03-18 01:58:31 UTC", "14050471", "67062674", "99943326"},
      {"2033-05-18T03:33:20", "69279037", "90698825", "38618901"},
  };
  for (const auto& c : kCases) {
    for (const auto& [file, expected] : {std::pair{"sha1.record", c.sha1},
                                         {"sha256.record", c.sha256},
                                         {"sha512.record", c.sha512}}) {
      SCOPED_TRACE(std::string(file) + " at " + c.time);
      // --now takes the same value as --time and must give the same code.
      for (const char* option : {"--time", "--now"}) {
        const ProcessResult result = Run({"otp", "code", "--secret-file", file, option, c.time});
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, std::string(expected) + "\n");
      }
      // Checked at its own time, with no window given, the code matches at offset 0.
      const ProcessResult verified =
          Run({"otp", "verify", expected, "--secret-file", file, "--time", c.time});
      EXPECT_EQ(verified.out, "valid: yes\noffset: 0\n") << verified.err;
    }
  }
}

// Records of every shape a phone takes, against oathtool given the same
// settings by hand.
TEST_F(OtpCommandsTest, RecordsMatchOathtool) {
  // Each case is checked against oathtool, so this test depends on that peer being present.
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  // A fixed seed makes the secrets, and so any failure, the same on every run.
  std::mt19937 random(6238);
  // Our --count N matches oathtool's -w N-1, which prints the code and the w codes after it.
  // oathtool takes the period with an "s" suffix.
  static const struct {
    const char* uri_settings;  // after the secret
    Args ours;                 // after "otp code --secret-file F"
    Args theirs;               // oathtool's options before the key
  } kCases[] = {
      {"&algorithm=SHA1&digits=6&period=30",
       {"--time", "@1700000000", "--count", "3"},
       {"--totp", "-N", "@1700000000", "-w", "2"}},
      {"&algorithm=SHA256&digits=7&period=45",
       {"--time", "2026-01-01", "--count", "2"},
       {"--totp=sha256", "-d", "7", "-s", "45s", "-N", "2026-01-01 00:00:00 UTC", "-w", "1"}},
      {"&algorithm=SHA512&digits=8&period=90",
       {"--now", "2030-06-30 12:34:56 UTC"},
       {"--totp=sha512", "-d", "8", "-s", "90s", "-N", "2030-06-30 12:34:56 UTC"}},
      {"&algorithm=SHA1&digits=8&period=15",
       {"--time", "1234567890"},
       {"--totp", "-d", "8", "-s", "15s", "-N", "@1234567890"}},
  };
  // In the second case the counter is 2^40. With 1-second steps at time 2^40, oathtool's step is
  // that same counter. In the third case --counter 42 overrides the record's counter 5, so
  // oathtool is asked for time 42.
  static const struct {
    const char* uri_settings;
    Args ours;
    Args theirs;
  } kHotp[] = {
      {"&algorithm=SHA1&digits=6&counter=0", {"--count", "4"}, {"--hotp", "-c", "0", "-w", "3"}},
      // oathtool's HOTP is SHA-1 alone; its TOTP of 1-second steps is the
      // HOTP of the counter that many seconds after 0.
      {"&algorithm=SHA256&digits=7&counter=1099511627776",
       {"--count", "2"},
       {"--totp=sha256", "-d", "7", "-s", "1s", "-N", "@1099511627776", "-w", "1"}},
      {"&algorithm=SHA512&digits=8&counter=5",
       {"--counter", "42"},
       {"--totp=sha512", "-d", "8", "-s", "1s", "-N", "@42"}},
  };
  // n names each record file and lengthens its secret by six bytes, so the seven records have
  // secrets of 20, 26, ... 56 bytes. This tests keys of lengths other than the hash's own.
  std::size_t n = 0;
  const auto check = [&](const char* type, const char* settings, const Args& ours,
                         const Args& theirs) {
    std::string bytes(20 + 6 * n, '\0');
    // Each byte is the low eight bits of one mt19937 draw.
    for (char& byte : bytes) byte = static_cast<char>(random());
    // n is read for the length before it is incremented here, so record r0 has 20 bytes.
    const std::string file = "r" + std::to_string(n++);
    const ProcessResult imported = Run(
        {"otp", "import", "--secret-file", file},
        std::string("otpauth://") + type + "/ACME:bob?secret=" + Base32(bytes) + settings + "\n");
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
    const ProcessResult our = Run(Concat({"otp", "code", "--secret-file", file}, ours));
    // oathtool takes the key as hex, its last argument, while ours reads the imported record.
    const ProcessResult their = RunPeer(kOathtool, Concat(theirs, {Hex(bytes)}));
    SCOPED_TRACE(settings);
    // The peer must succeed before its output counts as the reference.
    ASSERT_EQ(their.exit_status, 0) << their.err;
    EXPECT_EQ(our.exit_status, 0) << our.err;
    EXPECT_EQ(our.out, their.out);
  };
  for (const auto& c : kCases) check("totp", c.uri_settings, c.ours, c.theirs);
  for (const auto& c : kHotp) check("hotp", c.uri_settings, c.ours, c.theirs);
}

// An option may repeat what the record says; one that contradicts it is
// refused, naming both values. A bare secret file works as before.
TEST_F(OtpCommandsTest, OptionsAgreeWithTheRecordOrAreRefused) {
  // The record carries an issuer as well as non-default algorithm, digits and period. These are
  // the values the options below must agree with.
  const std::string uri = "otpauth://totp/ACME:bob?secret=" + Base32(kSeed32) +
                          "&issuer=ACME&algorithm=SHA256&digits=8&period=60";
  Write("totp.record", uri + "\n");
  // A CRLF line ending on a record is accepted like a bare newline.
  Write("hotp.record", "otpauth://hotp/ACME:bob?secret=" + Base32(kSeed20) + "&counter=5\r\n");
  const ProcessResult plain = Run({"otp", "code", "--secret-file", "totp.record", "--time", "59"});
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  // Options that restate the record's values, even in lower case ("sha256" against SHA256), change
  // nothing.
  const ProcessResult agreeing = Run({"otp", "code", "--secret-file", "totp.record", "--time", "59",
                                      "--digits", "8", "--algorithm", "sha256", "--period", "60"});
  EXPECT_EQ(agreeing.out, plain.out) << agreeing.err;
  // Messages are matched as substrings of standard error. A leading file name is checked only
  // where a case writes one. Every case must exit with status 2 and print nothing on standard
  // output.
  static const struct {
    Args args;  // after "otp"
    const char* message;
  } kCases[] = {
      {{"code", "--secret-file", "totp.record", "--digits", "6"},
       "totp.record: the record has 8 digits; --digits 6 contradicts it"},
      {{"verify", "1", "--secret-file", "totp.record", "--algorithm", "sha1"},
       "totp.record: the record has the algorithm SHA256; --algorithm SHA1 contradicts it"},
      {{"code", "--secret-file", "totp.record", "--period", "30"},
       "the record has a period of 60 seconds; --period 30 contradicts it"},
      {{"code", "--secret-file", "totp.record", "--hotp"},
       "the record is TOTP; --hotp contradicts"},
      {{"code", "--secret-file", "totp.record", "--counter", "1"},
       "the record is TOTP; --counter 1 contradicts it"},
      {{"code", "--secret-file", "hotp.record", "--period", "30"},
       "the record is HOTP; --period 30 contradicts it"},
      {{"code", "--secret-file", "hotp.record", "--time", "59"},
       "hotp.record: the record is HOTP, whose codes count events, not time"},
      {{"code", "--secret-file", "totp.record", "--hex"}, "an enrolment record, not hexadecimal"},
      {{"code", "--secret-file", "totp.record", "--scheme", "engine"},
       "totp.record: an enrolment record of standard codes"},
  };
  for (const auto& c : kCases) {
    const Args args = Concat({"otp"}, c.args);
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // A record that is not one is named as such.
  Write("two.record", uri + "\n" + uri + "\n");
  // digits=9 is outside what a record may hold, so the file is refused as a record rather than
  // read another way.
  Write("bad.record", "otpauth://totp/ACME:bob?secret=" + Base32(kSeed20) + "&digits=9\n");
  for (const auto& [file, message] :
       {std::pair{"two.record", "two.record: not an enrolment record: a record is one line"},
        {"bad.record", "bad.record: not an enrolment record: parameter 'digits'"}}) {
    const ProcessResult result = Run({"otp", "code", "--secret-file", file});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
}

// A code of the wrong length, or not of digits, is not valid, and says why.
TEST_F(OtpCommandsTest, VerifySaysWhyACodeCannotBeOne) {
  // The file has no trailing newline; the Base32 reader accepts that.
  Write("seed20.b32", Base32(kSeed20));
  // Spaces are dropped before the digits are counted, so "123 4567" has 7. The length check runs
  // before any time is considered, under either scheme. These codes answer "no" with exit status
  // 1, not the usage status 2.
  static const struct {
    const char* code;
    Args options;  // after "otp verify CODE --secret-file seed20.b32"
    const char* out;
  } kCases[] = {
      {"12345", {}, "valid: no (5 digits, not 6)\n"},
      {"123 4567", {}, "valid: no (7 digits, not 6)\n"},
      {"1234567", {"--digits", "8"}, "valid: no (7 digits, not 8)\n"},
      {"12345a", {}, "valid: no (not a code: only digits and spaces)\n"},
      {"123456", {"--time", "59"}, "valid: no\n"},
      {"050472", {"--time", "1111111111"}, "valid: no\n"},  // one digit off the code of then
      {"", {}, "valid: no (0 digits, not 6)\n"},
      {"1234567", {"--scheme", "engine"}, "valid: no (7 digits, not 6)\n"},
  };
  // Every case exits with status 1, and the reason appears in parentheses only when the code could
  // not be one.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    const ProcessResult result =
        Run(Concat({"otp", "verify", c.code, "--secret-file", "seed20.b32"}, c.options));
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

// Random secrets checked against oathtool, fed through standard input.
TEST_F(OtpCommandsTest, CodesMatchOathtool) {
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  // A fixed seed keeps the secrets the same across runs.
  std::mt19937 random(4226);
  std::string bytes(20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  Write("secret.b32", Base32(bytes) + "\n");
  Write("secret.hex", Hex(bytes) + "\n");
  // A 64-byte key is used for the SHA-512 case that reads long.hex.
  std::string long_bytes(64, '\0');
  for (char& byte : long_bytes) byte = static_cast<char>(random());
  Write("long.hex", Hex(long_bytes) + "\n");
  // base32 drives both tools. When it is false we add --hex; when it is true oathtool gets
  // --base32. The key file is given to oathtool on standard input.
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
    // "-" makes oathtool read the key from standard input, which gets the file's exact contents,
    // newline included.
    theirs_args.emplace_back("-");
    const ProcessResult theirs = RunPeer(kOathtool, theirs_args, Read(c.key_file));
    SCOPED_TRACE(testing::PrintToString(c.ours));
    ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
    EXPECT_EQ(ours.exit_status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
  }
}

// The offset is the step the code belongs to minus the current step. A code from one step earlier
// gives -1. HOTP instead reports the counter that matched.
TEST_F(OtpCommandsTest, VerifySaysWhichStepOrCounterMatched) {
  Write("seed20.b32", Base32(kSeed20));
  // RFC 6238's SHA-1 code at 1111111111 (step 37037037), 6 digits, written
  // as an app shows it.
  const std::string code = "050 471";
  // 1111111141 is step 37037038, one past the code's step, so offset -1. 1111111171 is step
  // 37037039, two past, so it needs window 2. 1111111051 and 1111111021 are steps 37037035 and
  // 37037034, two and three before the code's step.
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
      {"1111111051", "1", 1, "valid: no\n"},  // two steps ahead
      {"1111111021", "2", 1, "valid: no\n"},  // three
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

// The code is made once, at 1700000000 (step 56666666), and checked at shifted times. At -60 the
// current step is 56666664, so the offset is +2. At +90 the step is 56666669, so the offset is -3.
// oathtool prints 2, 0 and 3.
TEST_F(OtpCommandsTest, VerifyAgreesWithOathtool) {
  // oathtool prints the distance of the matching step (without its sign)
  // or the counters after the first.
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  Write("seed64.hex", Hex(kSeed64));
  const std::string key = Hex(kSeed64);
  for (const char* shift : {"-60", "0", "90"}) {
    // The shift moves only the time of verification; the code stays fixed.
    const std::string at = std::to_string(1700000000 + std::stoll(shift));
    const ProcessResult code = Run({"otp", "code", "--secret-file", "seed64.hex", "--hex",
                                    "--algorithm", "sha512", "--time", "1700000000"});
    ASSERT_EQ(code.exit_status, 0) << code.err;
    // Drop the trailing newline so the code is passed as a bare argument.
    const std::string value = code.out.substr(0, code.out.size() - 1);
    const ProcessResult ours = Run({"otp", "verify", value, "--secret-file", "seed64.hex", "--hex",
                                    "--algorithm", "sha512", "--time", at, "--window", "3"});
    const ProcessResult theirs =
        RunPeer(kOathtool, {"--totp=sha512", "-N", "@" + at, "-w", "3", key, value});
    SCOPED_TRACE(shift);
    ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
    // Integer division of the absolute shift: 60 / 30 = 2 and 90 / 30 = 3.
    const std::string distance = std::to_string(std::llabs(std::stoll(shift)) / 30);
    EXPECT_EQ(theirs.out, distance + "\n");
    EXPECT_EQ(ours.out, "valid: yes\noffset: " + std::to_string(-std::stoll(shift) / 30) + "\n");
  }
  // HOTP: RFC 4226's counter 3 is 969429.
  Write("seed20.hex", Hex(kSeed20));
  // Window 5 from counter 1 covers counters 1 to 6. 969429 is counter 3, two after the first,
  // which is what oathtool prints.
  const ProcessResult ours = Run({"otp", "verify", "969429", "--secret-file", "seed20.hex", "--hex",
                                  "--hotp", "--counter", "1", "--window", "5"});
  const ProcessResult theirs =
      RunPeer(kOathtool, {"--hotp", "-c", "1", "-w", "5", Hex(kSeed20), "969429"});
  EXPECT_EQ(theirs.out, "2\n");  // two counters after the first
  EXPECT_EQ(ours.out, "valid: yes\ncounter: 3\n");
}

// Without --time, the code of now checks now.
TEST_F(OtpCommandsTest, TheCodeOfNowVerifiesNow) {
  Write("seed20.b32", Base32(kSeed20));
  // code and verify read the clock separately. If a step boundary falls between the two runs, the
  // result rests on verify's default window.
  const ProcessResult now = Run({"otp", "code", "--secret-file", "seed20.b32"});
  ASSERT_EQ(now.exit_status, 0) << now.err;
  // Strip the newline so verify gets the six digits alone.
  const std::string current = now.out.substr(0, now.out.size() - 1);
  EXPECT_EQ(Run({"otp", "verify", current, "--secret-file", "seed20.b32"}).exit_status, 0);
}

// The engine scheme is checked against SecureAuthEngine::generate_totp_code called directly, for
// the same time and period.
TEST_F(OtpCommandsTest, EngineSchemeUsesTheSecretText) {
  // The engine's key is the file's text byte for byte, case and all; this
  // one is not even Base32.
  const std::string secret = "Veltaro_Engine_1";
  Write("engine.secret", secret + "\n");
  using brevimo::SecureAuthEngine;
  static const struct {
    const char* time;
    const char* period;
    std::int64_t engine_time;  // 0 means "now" to the engine; 1 is in the same step
    std::int32_t engine_period;
  } kCases[] = {
      {"59", "30", 59, 30},
      {"1234567890", "30", 1234567890, 30},
      {"1234567890", "60", 1234567890, 60},
      {"0", "30", 1, 30},
      {"-1", "30", -1, 30},
  };
  for (const auto& c : kCases) {
    const ProcessResult result = Run({"otp", "code", "--scheme", "engine", "--secret-file",
                                      "engine.secret", "--time", c.time, "--period", c.period});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              SecureAuthEngine::generate_totp_code(secret, c.engine_time, c.engine_period) + "\n")
        << c.time << " " << c.period;
  }
  // Time 0 asks the engine for the code of now, and verify without --time checks against now too.
  // A step boundary between the two could split them.
  const std::string now = SecureAuthEngine::generate_totp_code(secret, 0, 30);
  EXPECT_EQ(Run({"otp", "verify", now, "--scheme", "engine", "--secret-file", "engine.secret"})
                .exit_status,
            0);
  // Without --scheme engine the same file is read as a standard Base32 secret. It is refused as a
  // usage error (status 2), not answered "no".
  EXPECT_EQ(Run({"otp", "verify", now, "--secret-file", "engine.secret"}).exit_status, 2)
      << "not Base32, so not a standard secret";
}

// Random secrets, digit counts, periods and times, each run also through oathtool's long option
// forms.
TEST_F(OtpCommandsTest, RandomSecretsMatchOathtool) {
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  std::mt19937_64 random(6238);
  for (const char* algorithm : {"sha1", "sha256"}) {
    for (const char* digits : {"6", "7", "8"}) {
      // algorithm[3] is '1' in "sha1" and '2' in "sha256". That picks a 20- or 32-byte secret, the
      // length of each hash.
      const std::string secret = brevimo_tool_test::RandomBytes(
          algorithm[3] == '1' ? 20 : 32, static_cast<std::uint32_t>(random()));
      const std::string base32 = Base32(secret);
      Write("secret", base32 + "\n");
      const std::string period = random() % 2 == 0 ? "30" : "60";
      // Times are drawn below 2^34 (17179869184), well beyond 32-bit seconds.
      const std::string time = std::to_string(random() % (std::uint64_t{1} << 34));
      SCOPED_TRACE(std::string(algorithm) + " digits " + digits + " period " + period + " time " +
                   time);

      const ProcessResult ours =
          Run({"otp", "code", "--secret-file", "secret", "--algorithm", algorithm, "--digits",
               digits, "--period", period, "--time", time});
      const ProcessResult theirs =
          RunPeer(kOathtool,
                  {std::string("--totp=") + (algorithm[3] == '1' ? "SHA1" : "SHA256"), "--base32",
                   std::string("--digits=") + digits, "--time-step-size=" + period + "s",
                   "--now=@" + time, "-"},
                  base32 + "\n");
      ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
      EXPECT_EQ(ours.exit_status, 0) << ours.err;
      EXPECT_EQ(ours.out, theirs.out);
    }
  }
}

// Each case must exit with status 2, write nothing to standard output, and name the fault on
// standard error.
TEST_F(OtpCommandsTest, RefusedOptionsAndSecrets) {
  Write("good.b32", Base32(kSeed20));
  // Seven hex digits are an odd count, so the last byte is incomplete. bad.hex has a 'g', and
  // good.b32 holds Base32 letters that are not hex; all three must be refused under --hex.
  Write("odd.hex", "3132333\n");
  Write("bad.hex", "31 32 3g\n");
  // The bounds held: --window 0 to 1000; --counter 0 to 2^64-1, so 2^64 is refused, and so is
  // --count 2 from 2^64-1, which would pass the top; --count 1 to 1000; --time below 2^63.
  // Calendar dates must be real and written with two-digit months; a start after the time is
  // refused.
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
    // Every case reads good.b32, a valid secret, so each refusal comes from the options alone.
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
