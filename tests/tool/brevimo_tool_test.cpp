// End-to-end tests of the brevimo tool: the built program runs as a child
// process (under the target's emulator in a cross build) in a scratch
// directory, and what it prints, writes and exits with is checked.
//
// Known answers (FIPS 180-2, RFC 4231, RFC 6238) run everywhere. The
// comparisons with reference peers (sha256sum, oathtool, zbarimg) run where
// the build found them on the host, and skip visibly elsewhere.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "brevimo/secure_auth_engine.h"
#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_tool_test::Args;
using brevimo_tool_test::Concat;
using brevimo_tool_test::kOathtool;
using brevimo_tool_test::kSigningKey;
using brevimo_tool_test::kTool;
using brevimo_tool_test::kToolHasQr;
using brevimo_tool_test::kZbarimg;
using brevimo_tool_test::Lines;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::RandomBytes;
using brevimo_tool_test::Sha256Hex;
using brevimo_tool_test::ToolTest;

constexpr char kVersion[] = BREVIMO_VERSION;
constexpr char kSha256sum[] = SHA256SUM_PATH;

// RFC 6238, Appendix B: the seeds of the SHA-1 and SHA-256 rows in Base32,
// the second as a person might paste it (lower case, spaces, CRLF).
constexpr char kRfc6238Sha1Secret[] = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\n";
constexpr char kRfc6238Sha256Secret[] =
    "gezd gnbv gy3t qojq gezd gnbv gy3t qojq gezd gnbv gy3t qojq geza====\r\n";

// Wraps the engine's own HMAC as the reference for the tool's hmac-sha256 lines; since these
// strings are compared with tool output, the engine's hex text must match the tool's printed
// digest character for character.
std::string HmacSha256Hex(const std::string& key, const std::string& data) {
  return brevimo::SecureAuthEngine::hmac_sha256(key, data);
}

// Each test runs the tool in a scratch directory of its own.
using BrevimoToolTest = ToolTest;

// ---------------------------------------------------------------------------
// sha256, sha256 --check, hmac-sha256
// ---------------------------------------------------------------------------

TEST_F(BrevimoToolTest, Sha256PrintsKnownDigests) {
  // FIPS 180-2, Appendix B.1 and B.2, and the digest of the empty message.
  static const struct {
    // The name is both the file written to the scratch directory and the name expected back after
    // the digest, so a non-ASCII name checks that the tool prints operands byte for byte.
    const char* name;
    const char* contents;
    const char* digest;
  } kCases[] = {
      {"abc.txt", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks.txt", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"donn\xc3\xa9"
       "es \xc3\xbc.bin",  // a UTF-8 name is written back unchanged
       "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  // One operand per case builds up here, so the final run hashes all four files in a single
  // process and must print their lines in operand order.
  Args args = {"sha256"};
  std::string expected;
  for (const auto& c : kCases) {
    args.push_back(Write(c.name, c.contents));
    expected += std::string(c.digest) + "  " + c.name + "\n";
    // Each content is also hashed from standard input, once with no operand and once with an
    // explicit "-"; both forms must label the line "-".
    for (const Args& stdin_args : {Args{"sha256"}, Args{"sha256", "-"}}) {
      const ProcessResult piped = Run(stdin_args, c.contents);
      EXPECT_EQ(piped.exit_status, 0) << c.name;
      EXPECT_EQ(piped.out, std::string(c.digest) + "  -\n") << c.name;
    }
  }
  // Checked after the loop, when args holds every case's file; standard error must stay empty
  // because every file exists.
  const ProcessResult files = Run(args);
  EXPECT_EQ(files.exit_status, 0) << files.err;
  EXPECT_EQ(files.out, expected);
  EXPECT_EQ(files.err, "");
}

// The three sizes are one byte short of a full read, exactly one full read, and three full reads
// plus a 17-byte tail. Each size doubles as the data's seed, so every size gets its own bytes.
TEST_F(BrevimoToolTest, Sha256StreamsFilesAcrossReads) {
  // Sizes around the tool's 1 MiB reads, against the one-shot function.
  for (const std::size_t size :
       {std::size_t{(1u << 20) - 1}, std::size_t{1u << 20}, std::size_t{(3u << 20) + 17}}) {
    SCOPED_TRACE(size);
    const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size));
    // The same name is overwritten on every pass, so each run reads only that pass's data.
    Write("big.bin", data);
    EXPECT_EQ(Run({"sha256", "big.bin"}).out, Sha256Hex(data) + "  big.bin\n");
    EXPECT_EQ(Run({"sha256"}, data).out, Sha256Hex(data) + "  -\n");
  }
}

// Three operand sets are compared with the peer: the named files, an explicit "-", and no operand
// at all. all_bytes is passed as standard input every time, and for the named files it goes
// unread.
TEST_F(BrevimoToolTest, Sha256OutputIsByteIdenticalToSha256sum) {
  SKIP_WITHOUT_PEER(kSha256sum, "sha256sum");
  std::string all_bytes;
  // Every byte value from 0 to 255 appears once, NUL and line ends included, so binary content is
  // covered by both the file and the standard input runs.
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);
  const Args names = {
      Write("empty", ""),
      Write("binary.bin", all_bytes + RandomBytes((2u << 20) + 5, 7)),
      Write("name with spaces.txt", "spaces\n"),
      // sha256sum escapes these names; they are POSIX-only, like this test.
      Write("back\\slash", "backslash\n"),
      Write("line\nfeed", "line feed\n"),
      Write("carriage\rreturn", "carriage return\n"),
  };
  for (const Args& operands : {names, Args{"-"}, Args{}}) {
    const ProcessResult ours = Run(Concat({"sha256"}, operands), all_bytes);
    const ProcessResult theirs = RunPeer(kSha256sum, operands, all_bytes);
    // ASSERT rather than EXPECT, so a failing peer stops this test instead of being reported as a
    // mismatch of ours.
    ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
    EXPECT_EQ(ours.exit_status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
  }
}

// The check of a list made while four files were intact, after one was
// changed and another removed.
class Sha256CheckTest : public BrevimoToolTest {
 protected:
  // The base SetUp must run first, since it prepares the scratch directory these files go into.
  // The contents written here are the ones every list in the derived tests is made from.
  void SetUp() override {
    BrevimoToolTest::SetUp();
    Write("good.txt", "good\n");
    Write("name with spaces.txt", "spaces\n");
    // Seed 1 here and seed 2 in ExpectCheckReports give two different 1000-byte contents, so the
    // size stays the same while the digest changes.
    Write("corrupted.bin", RandomBytes(1000, 1));
    Write("missing.txt", "gone soon\n");
  }

  // The order here is the order of each list's lines, and so the order of the OK and FAILED lines
  // expected below.
  const Args names_ = {"good.txt", "name with spaces.txt", "corrupted.bin", "missing.txt"};

  // Precondition: sums lists names_ in this order with digests of the SetUp contents. The call
  // changes corrupted.bin and removes missing.txt, so it can only run once per test.
  void ExpectCheckReports(const std::string& sums) {
    Write("SUMS", sums);
    // The first run, before anything changes, must report every listed file as OK and exit 0.
    const ProcessResult intact = Run({"sha256", "-c", "SUMS"});
    EXPECT_EQ(intact.exit_status, 0) << intact.err;
    EXPECT_EQ(intact.out,
              "good.txt: OK\nname with spaces.txt: OK\ncorrupted.bin: OK\nmissing.txt: OK\n");

    Write("corrupted.bin", RandomBytes(1000, 2));
    Remove("missing.txt");
    // The list from a file, and from standard input.
    for (const Args& args : {Args{"sha256", "--check", "SUMS"}, Args{"sha256", "-c"}}) {
      const ProcessResult spoiled = Run(args, sums);
      // Status 1 covers both the digest mismatch and the file that could not be opened.
      EXPECT_EQ(spoiled.exit_status, 1);
      EXPECT_EQ(spoiled.out,
                "good.txt: OK\n"
                "name with spaces.txt: OK\n"
                "corrupted.bin: FAILED\n"
                "missing.txt: FAILED open or read\n");
      // Only the prefix is fixed here; the rest of the line is the system's error text. The
      // singular wording of the two counts follows from exactly one file of each kind.
      EXPECT_NE(spoiled.err.find("brevimo: missing.txt: "), std::string::npos) << spoiled.err;
      EXPECT_NE(spoiled.err.find("1 computed checksum did NOT match"), std::string::npos);
      EXPECT_NE(spoiled.err.find("1 listed file could not be read"), std::string::npos);
    }
  }
};

TEST_F(Sha256CheckTest, ChecksListWrittenByHand) {
  // Upper-case digests, the binary marker and Windows line ends are read too.
  std::string sums;
  for (const std::string& name : names_) {
    std::string hex = Sha256Hex(Read(name));
    // The cast to unsigned char keeps toupper defined for every char value. The hex digits become
    // e.g. "BA78…" instead of "ba78…".
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // good.txt gets " *" (a blank and the binary marker) and the others two blanks; every line
    // ends in CR LF, e.g. "<HEX> *good.txt\r\n".
    sums += hex + (name == "good.txt" ? " *" : "  ") + name + "\r\n";
  }
  ExpectCheckReports(sums);
}

TEST_F(Sha256CheckTest, ChecksListMadeBySha256sum) {
  SKIP_WITHOUT_PEER(kSha256sum, "sha256sum");
  // The peer writes the list itself from the same files, with no standard input; its output
  // becomes the list checked.
  const ProcessResult sums = RunPeer(kSha256sum, names_);
  ASSERT_EQ(sums.exit_status, 0) << sums.err;
  ExpectCheckReports(sums.out);
}

TEST_F(BrevimoToolTest, CheckSkipsImproperLinesAndChecksEveryList) {
  Write("x.txt", "x");
  const std::string x = Sha256Hex("x");
  Write("MIXED", "# made by hand\n\n" + x + "  x.txt\n" + x + " x.txt\n" + "SHA256 (x.txt) = " + x +
                     "\r\n" + "MD5 (x.txt) = 9dd4e461268c8034f5c8564e155c67a6\n");
  // The first GNU line of each list decides between one blank and two.
  Write("ONE", x + " x.txt\n");
  // ONE uses one blank and TWO uses two; checking both in a single run passes only because each
  // list makes its own choice from its first GNU line.
  Write("TWO", x + "  x.txt\n");
  // No line of JUNK is a checksum line at all, which the tool reports per list.
  Write("JUNK", "-----BEGIN PGP SIGNED MESSAGE-----\n");
  const struct {
    Args args;
    int status;
    const char* out;
    // err is compared as a prefix of standard error, so the last case can end right before the
    // system's text about the missing list.
    const char* err;
  } kCases[] = {
      {{"sha256", "-c", "MIXED"},
       0,
       "x.txt: OK\nx.txt: OK\n",
       "brevimo: WARNING: 2 lines are improperly formatted\n"},
      {{"sha256", "-cw", "MIXED"},
       0,
       "x.txt: OK\nx.txt: OK\n",
       "brevimo: MIXED: 4: improperly formatted SHA256 checksum line\n"
       "brevimo: MIXED: 6: improperly formatted SHA256 checksum line\n"
       "brevimo: WARNING: 2 lines are improperly formatted\n"},
      {{"sha256", "--check", "--strict", "--quiet", "MIXED"},
       1,
       "",
       "brevimo: WARNING: 2 lines are improperly formatted\n"},
      {{"sha256", "-c", "ONE", "TWO"}, 0, "x.txt: OK\nx.txt: OK\n", ""},
      {{"sha256", "-c", "JUNK", "no-such-list", "TWO"},
       1,
       "x.txt: OK\n",
       "brevimo: JUNK: no properly formatted checksum lines found\n"
       "brevimo: no-such-list: "},
  };
  for (const auto& c : kCases) {
    const ProcessResult result = Run(c.args);
    // Every case names its first list as args[2], which labels any failure.
    EXPECT_EQ(result.exit_status, c.status) << c.args[2];
    EXPECT_EQ(result.out, c.out) << c.args[2];
    // If standard error is shorter than the expected prefix, substr returns all of it, and the
    // comparison fails as it should.
    EXPECT_EQ(result.err.substr(0, std::string(c.err).size()), c.err) << c.args[2];
  }
}

TEST_F(BrevimoToolTest, Sha256ReportsUnreadableFilesAndGoesOn) {
  Write("data.txt", "data");
  // The unreadable operand comes first, so the test also shows that hashing goes on to data.txt
  // after the failure.
  const ProcessResult result = Run({"sha256", "no-such-file", "data.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, Sha256Hex("data") + "  data.txt\n");
  // rfind(prefix, 0) == 0 holds only when the text starts with the prefix; the same idiom is used
  // for the other prefix checks below.
  EXPECT_EQ(result.err.rfind("brevimo: no-such-file: ", 0), 0u) << result.err;
}

TEST_F(BrevimoToolTest, StartedAsSha256sumItIsTheSha256Command) {
  // A copy under that name, as on Windows (a link elsewhere does the same).
  const std::filesystem::path tool(kTool);
  // The copy takes the tool's own extension, which is empty where executables have none, so only
  // the base name changes.
  const std::string copy = Path("sha256sum" + tool.extension().string()).string();
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and the ASSERT stops the test if
  // no copy was made.
  std::filesystem::copy_file(tool, copy, error);
  ASSERT_FALSE(error) << error.message();
  Write("abc", "abc");
  // Run starts the tool under its usual name, so this lambda builds the target command for the
  // copy instead; copy is captured by reference and outlives every call.
  const auto run = [this, &copy](const Args& args) {
    return RunCommand(brevimo_test::TargetCommand(copy, args));
  };

  // Messages from the copy carry "sha256sum: " rather than "brevimo: ", while the digest lines
  // keep the same form.
  const ProcessResult digests = run({"abc", "no-such-file"});
  EXPECT_EQ(digests.exit_status, 1);
  EXPECT_EQ(digests.out, Sha256Hex("abc") + "  abc\n");
  EXPECT_EQ(digests.err.rfind("sha256sum: no-such-file: ", 0), 0u) << digests.err;
  Write("SUMS", Sha256Hex("abc") + "  abc\n");
  EXPECT_EQ(run({"-c", "SUMS"}).out, "abc: OK\n");
  // --tag with --text is refused with the same message sha256sum itself gives, naming the program
  // as started.
  EXPECT_EQ(run({"--tag", "-t", "abc"}).err,
            "sha256sum: --tag does not support --text mode (see 'sha256sum --help')\n");
  EXPECT_EQ(run({"--help"}).out.rfind("usage: sha256sum [OPTION]", 0), 0u);
}

TEST_F(BrevimoToolTest, HmacSha256UsesTheKeyFileBytesExactly) {
  // RFC 4231, test case 2.
  Write("jefe.key", "Jefe");
  Write("message.txt", "what do ya want for nothing?");
  // The key file has no line end, so the key is exactly the four bytes of the RFC case.
  const ProcessResult known = Run({"hmac-sha256", "--key-file", "jefe.key", "message.txt"});
  EXPECT_EQ(known.exit_status, 0) << known.err;
  EXPECT_EQ(known.out,
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843  message.txt\n");

  // Keys shorter and longer than the 64-byte block, with a line end that
  // counts, over data across the 1 MiB reads, from a file and from stdin.
  const std::string data = RandomBytes((1u << 20) + 3, 3);
  Write("data.bin", data);
  // key is taken by value so its last byte can be set. "Jefe\n" (5 bytes, under the block) already
  // ends in a line end; the 100 random bytes (over the block) get one forced.
  for (std::string key : {std::string("Jefe\n"), RandomBytes(100, 4)}) {
    key.back() = '\n';
    Write("key", key);
    // data.bin and "-" carry the same bytes, so both output lines must hold the same MAC.
    const ProcessResult result = Run({"hmac-sha256", "--key-file=key", "data.bin", "-"}, data);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              HmacSha256Hex(key, data) + "  data.bin\n" + HmacSha256Hex(key, data) + "  -\n");
    // The line end is the key's; a note says why "$(cat key)" differs.
    EXPECT_NE(result.err.find("note: the key file key ends in a line end, which is part of the "
                              "key; the shell's \"$(cat KEY)\" drops it"),
              std::string::npos)
        << result.err;
  }
  // A key without one gets no note; --status silences it.
  EXPECT_EQ(known.err, "");
  // MACS was made under "Jefe", so checking it under "Jefe\n" fails with status 1; the empty
  // standard error shows --status silences both the report and the line-end note.
  Write("MACS", known.out);
  Write("jefe-line.key", "Jefe\n");
  const ProcessResult quiet =
      Run({"hmac-sha256", "--key-file", "jefe-line.key", "-c", "--status", "MACS"});
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(BrevimoToolTest, HmacSha256WritesAndChecksListsLikeSha256) {
  // RFC 4231, test case 2, in BSD style; the key may come from standard
  // input when no file does.
  Write("jefe.key", "Jefe");
  Write("message.txt", "what do ya want for nothing?");
  const std::string mac = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
  // The key is read from standard input, and --tag selects the BSD form labelled HMAC-SHA256.
  const ProcessResult tagged =
      Run({"hmac-sha256", "--key-file", "-", "--tag", "message.txt"}, "Jefe");
  EXPECT_EQ(tagged.exit_status, 0) << tagged.err;
  EXPECT_EQ(tagged.out, "HMAC-SHA256 (message.txt) = " + mac + "\n");

  // Its lists check under the same key, and fail under another. A listed
  // "-" is standard input (empty here), unless the key took it.
  Write("MACS", tagged.out + mac + "  message.txt\n" + mac + "  -\n");
  const ProcessResult checked = Run({"hmac-sha256", "--key-file=jefe.key", "-c", "MACS"}, "");
  EXPECT_EQ(checked.exit_status, 1) << checked.err;
  EXPECT_EQ(checked.out, "message.txt: OK\nmessage.txt: OK\n-: FAILED\n");
  const ProcessResult keyed_by_input =
      Run({"hmac-sha256", "--key-file", "-", "-cw", "MACS"}, "Jefe");
  EXPECT_EQ(keyed_by_input.exit_status, 0) << keyed_by_input.err;
  EXPECT_EQ(keyed_by_input.out, "message.txt: OK\nmessage.txt: OK\n");
  EXPECT_EQ(keyed_by_input.err,
            "brevimo: MACS: 3: improperly formatted HMAC-SHA256 checksum line\n"
            "brevimo: WARNING: 1 line is improperly formatted\n");
  Write("other.key", "Jefe!");
  // Under a different key all three lines fail, the empty standard input included, which gives the
  // plural count.
  const ProcessResult other = Run({"hmac-sha256", "--key-file", "other.key", "-c", "MACS"});
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_NE(other.err.find("3 computed checksums did NOT match"), std::string::npos) << other.err;
}

// ---------------------------------------------------------------------------
// password
// ---------------------------------------------------------------------------

TEST_F(BrevimoToolTest, PasswordHashAndVerifyRoundTrip) {
  // 1000 iterations keeps the test quick; the default is checked at the end of this test.
  const ProcessResult hashed =
      Run({"password", "hash", "--iterations", "1000"}, "correct horse battery\n");
  ASSERT_EQ(hashed.exit_status, 0) << hashed.err;
  // regex_match covers the whole output, so the line must be exactly the scheme tag, the iteration
  // count and two 64-digit lowercase hex fields, followed by one line end.
  const std::regex stored_form(R"(\$pbkdf2-sha256\$1000\$[0-9a-f]{64}\$[0-9a-f]{64}\n)");
  ASSERT_TRUE(std::regex_match(hashed.out, stored_form)) << hashed.out;
  // The trailing line end is dropped, so stored can be passed as a command-line argument and to
  // the engine.
  const std::string stored = hashed.out.substr(0, hashed.out.size() - 1);
  // The line end was not part of the password.
  EXPECT_TRUE(brevimo::SecureAuthEngine::verify_password("correct horse battery", stored));

  // Only the first line of standard input is the password and a trailing LF or CR LF is stripped,
  // but a trailing blank is kept and case counts, so the last two cases fail.
  static const struct {
    const char* input;
    int status;
  } kCases[] = {
      {"correct horse battery", 0},  // no line end at all
      {"correct horse battery\n", 0},
      {"correct horse battery\r\n", 0},
      {"correct horse battery\nsecond line is not read\n", 0},
      {"Correct horse battery\n", 1},
      {"correct horse battery \n", 1},
  };
  for (const auto& c : kCases) {
    // A match prints "valid: yes" with status 0; a mismatch prints "valid: no" with status 1.
    const ProcessResult verified = Run({"password", "verify", stored}, c.input);
    EXPECT_EQ(verified.exit_status, c.status) << c.input;
    EXPECT_EQ(verified.out, c.status == 0 ? "valid: yes\n" : "valid: no\n") << c.input;
  }

  // Without --iterations, the stored form records 600000 iterations and nothing is written to
  // standard error.
  const ProcessResult by_default = Run({"password", "hash"}, "x\n");
  EXPECT_EQ(by_default.out.rfind("$pbkdf2-sha256$600000$", 0), 0u) << by_default.out;
  EXPECT_EQ(by_default.err, "");
}

// ---------------------------------------------------------------------------
// otp
// ---------------------------------------------------------------------------

TEST_F(BrevimoToolTest, OtpCodeGivesRfc6238Codes) {
  // RFC 6238, Appendix B (8 digits, 30-second steps).
  Write("sha1.secret", kRfc6238Sha1Secret);
  Write("sha256.secret", kRfc6238Sha256Secret);
  // Each row holds a Unix time and the expected 8-digit codes under SHA-1 and SHA-256. The last
  // time, 20000000000, is past 2^32, so the tool's time arithmetic must be wider than 32 bits.
  static const struct {
    const char* time;
    const char* sha1;
    const char* sha256;
  } kCases[] = {
      {"59", "94287082", "46119246"},         {"1111111109", "07081804", "68084774"},
      {"1111111111", "14050471", "67062674"}, {"1234567890", "89005924", "91819424"},
      {"2000000000", "69279037", "90698825"}, {"20000000000", "65353130", "77737706"},
  };
  for (const auto& c : kCases) {
    // No --algorithm and no --period are given, so the SHA-1 row passes only with SHA-1 and
    // 30-second steps as the defaults.
    const ProcessResult sha1 =
        Run({"otp", "code", "--secret-file", "sha1.secret", "--digits", "8", "--time", c.time});
    EXPECT_EQ(sha1.exit_status, 0) << sha1.err;
    EXPECT_EQ(sha1.out, std::string(c.sha1) + "\n") << c.time;
    const ProcessResult sha256 = Run({"otp", "code", "--secret-file", "sha256.secret", "--digits",
                                      "8", "--algorithm", "SHA256", "--time", c.time});
    EXPECT_EQ(sha256.exit_status, 0) << sha256.err;
    EXPECT_EQ(sha256.out, std::string(c.sha256) + "\n") << c.time;
  }
}

TEST_F(BrevimoToolTest, OtpCodeMatchesOathtool) {
  SKIP_WITHOUT_PEER(kOathtool, "oathtool");
  // A fixed seed makes the drawn secrets, periods and times the same on every run.
  std::mt19937_64 random(6238);
  for (const char* algorithm : {"sha1", "sha256"}) {
    for (const char* digits : {"6", "7", "8"}) {
      const std::string secret =
          RandomBytes(algorithm[3] == '1' ? 20 : 32, static_cast<std::uint32_t>(random()));
      const std::string base32 = brevimo::otp::base32_encode(
          reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size());
      Write("secret", base32 + "\n");
      const std::string period = random() % 2 == 0 ? "30" : "60";
      // Times are drawn below 2^34, about 1.7e10, so many fall beyond the 32-bit range.
      const std::string time = std::to_string(random() % (std::uint64_t{1} << 34));
      SCOPED_TRACE(std::string(algorithm) + " digits " + digits + " period " + period + " time " +
                   time);

      const ProcessResult ours =
          Run({"otp", "code", "--secret-file", "secret", "--algorithm", algorithm, "--digits",
               digits, "--period", period, "--time", time});
      // The peer reads the same Base32 secret from standard input ("-") and is given the same
      // algorithm, digit count, step size and time.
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

TEST_F(BrevimoToolTest, OtpVerifyAcceptsTheWindowOnly) {
  Write("secret", kRfc6238Sha1Secret);
  const std::int64_t time = 1111111111;
  // The 8-digit SHA-1 code at this time is 14050471, and six digits keep its last six, 050471,
  // leading zero included.
  const std::string code = "050471";  // RFC 6238 SHA-1 row at this time, 6 digits
  static const struct {
    // offset_steps moves the verify time by 30 seconds per step; a window of w accepts offsets
    // from -w to +w steps.
    std::int64_t offset_steps;
    const char* window;
    int status;
  } kCases[] = {
      {0, "0", 0}, {1, "0", 1},  {1, "1", 0}, {-1, "1", 0},
      {2, "1", 1}, {-2, "1", 1}, {2, "2", 0}, {-3, "2", 1},
  };
  for (const auto& c : kCases) {
    // E.g. offset_steps 1 verifies at 1111111141, one step after the code's own step.
    const std::string at = std::to_string(time + 30 * c.offset_steps);
    const ProcessResult result =
        Run({"otp", "verify", code, "--secret-file", "secret", "--window", c.window, "--time", at});
    EXPECT_EQ(result.exit_status, c.status) << c.offset_steps << " window " << c.window;
    // The code's step lies |offset_steps| before the time checked.
    EXPECT_EQ(result.out, c.status == 0
                              ? "valid: yes\noffset: " + std::to_string(-c.offset_steps) + "\n"
                              : "valid: no\n");
  }
  // The wrong codes are a changed last digit, the leading zero dropped, an extra digit, a letter
  // and an empty string; each gets status 1, not a usage error.
  for (const char* wrong : {"050472", "50471", "0504710", "05047a", ""}) {
    const ProcessResult result =
        Run({"otp", "verify", wrong, "--secret-file", "secret", "--time", std::to_string(time)});
    EXPECT_EQ(result.exit_status, 1) << wrong;
  }
  // Without --time both runs use the current clock; the code is taken from the first output line
  // without its line end.
  const ProcessResult now = Run({"otp", "code", "--secret-file", "secret"});
  ASSERT_EQ(now.exit_status, 0) << now.err;
  const std::string current = now.out.substr(0, now.out.size() - 1);
  EXPECT_EQ(Run({"otp", "verify", current, "--secret-file", "secret"}).exit_status, 0);
}

TEST_F(BrevimoToolTest, OtpEngineSchemeUsesTheSecretText) {
  // The engine's key is the file's text byte for byte, case and all; this
  // one is not even Base32.
  const std::string secret = "Veltaro_Engine_1";
  Write("engine.secret", secret + "\n");
  using brevimo::SecureAuthEngine;
  static const struct {
    const char* time;
    const char* period;
    // The tool's time 0 cannot be passed to the engine as 0, so the expected code comes from time
    // 1, which falls in the same 30-second step.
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
  // Time 0 asks the engine for the current code; the tool verifies it against its own clock.
  const std::string now = SecureAuthEngine::generate_totp_code(secret, 0, 30);
  EXPECT_EQ(Run({"otp", "verify", now, "--scheme", "engine", "--secret-file", "engine.secret"})
                .exit_status,
            0);
  // Status 2 is the usage error class, here because the secret file's text fails Base32 decoding
  // under the standard scheme.
  EXPECT_EQ(Run({"otp", "verify", now, "--secret-file", "engine.secret"}).exit_status, 2)
      << "not Base32, so not a standard secret";
}

// QrModules reads a QR code drawn with half blocks back into rows of
// modules, true for dark.
std::vector<std::vector<bool>> QrModules(const std::vector<std::string>& lines) {
  static const std::string kFull = "\xe2\x96\x88";
  static const std::string kUpper = "\xe2\x96\x80";
  static const std::string kLower = "\xe2\x96\x84";
  std::vector<std::vector<bool>> rows;
  for (const std::string& line : lines) {
    std::vector<bool> top, bottom;
    // Each character cell carries two module rows: a space is one byte, and every other glyph is
    // taken as three bytes.
    for (std::size_t i = 0; i < line.size();) {
      const bool space = line[i] == ' ';
      const std::string glyph = line.substr(i, space ? 1 : 3);
      top.push_back(glyph == kFull || glyph == kUpper);
      bottom.push_back(glyph == kFull || glyph == kLower);
      // An unknown glyph fails the expectation but still advances three bytes, so reading goes on.
      EXPECT_TRUE(space || glyph == kFull || glyph == kUpper || glyph == kLower) << line;
      i += glyph.size();
    }
    // Each terminal line becomes a top row and a bottom row, so the row count is always even.
    rows.push_back(top);
    rows.push_back(bottom);
  }
  return rows;
}

// Pbm returns the modules as a plain PBM image, |scale| pixels per module.
std::string Pbm(const std::vector<std::vector<bool>>& rows, std::size_t scale) {
  // An empty module list gives width 0, and the header then reads "P1\n0 0\n".
  const std::size_t width = rows.empty() ? 0 : rows.front().size();
  std::string image =
      "P1\n" + std::to_string(width * scale) + " " + std::to_string(rows.size() * scale) + "\n";
  for (const std::vector<bool>& row : rows) {
    std::string line;
    // Each module becomes scale characters and each row is repeated scale times; e.g. the row
    // {dark, light} at scale 4 gives "11110000" on four lines.
    for (const bool dark : row) line += std::string(scale, dark ? '1' : '0');
    for (std::size_t i = 0; i < scale; ++i) image += line + "\n";
  }
  return image;
}

TEST_F(BrevimoToolTest, OtpNewPrintsSecretUriAndQrCode) {
  const Args args = {"otp",      "new", "--issuer",    "Veltaro & Co", "--account", "dir@pt.co.id",
                     "--digits", "8",   "--algorithm", "sha256",       "--period",  "60"};
  const ProcessResult result = Run(Concat(args, {"--png", "enrol.png"}));
  // A build without QR support refuses --png with status 2 and writes no file, yet still enrols
  // without it, printing the two text lines and a note on standard error.
  if (!kToolHasQr) {
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no QR code support"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("enrol.png"));
    const ProcessResult without_png = Run(args);
    EXPECT_EQ(without_png.exit_status, 0);
    EXPECT_EQ(Lines(without_png.out).size(), 2u) << without_png.out;
    EXPECT_NE(without_png.err.find("no QR code support"), std::string::npos);
    GTEST_SKIP() << "this build has no QR code support; the QR code checks are skipped";
  }
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_GT(lines.size(), 2u);
  ASSERT_EQ(lines[0].rfind("secret: ", 0), 0u) << lines[0];
  ASSERT_EQ(lines[1].rfind("uri: ", 0), 0u) << lines[1];
  // substr(8) and substr(5) drop the "secret: " and "uri: " prefixes.
  const std::string secret = lines[0].substr(8);
  const std::string uri = lines[1].substr(5);

  // 160 random bits, and the URI the library makes of exactly these values.
  const std::optional<std::vector<std::uint8_t>> secret_bytes = brevimo::otp::base32_decode(secret);
  // The secret must decode as Base32 to 20 bytes, which is 160 bits.
  ASSERT_TRUE(secret_bytes);
  EXPECT_EQ(secret_bytes->size(), 20u);
  brevimo::otp::KeyUriOptions expected;
  expected.issuer = "Veltaro & Co";
  expected.account = "dir@pt.co.id";
  expected.secret = secret;
  expected.algorithm = brevimo::otp::OtpAlgorithm::kSha256;
  expected.digits = 8;
  expected.period = 60;
  // The URI must equal what key_uri makes of the same options, issuer escaping included.
  EXPECT_EQ(brevimo::otp::key_uri(expected), uri);
  // The secret appears as written and is followed by '&', so it is not the URI's last parameter.
  EXPECT_NE(uri.find("secret=" + secret + "&"), std::string::npos) << uri;

  // A second enrolment gets a secret of its own.
  const ProcessResult second = Run(args);
  ASSERT_EQ(second.exit_status, 0);
  EXPECT_NE(Lines(second.out)[0], lines[0]);

  // The terminal drawing: square, the same width on every line.
  const std::vector<std::string> drawing(lines.begin() + 2, lines.end());
  const std::vector<std::vector<bool>> modules = QrModules(drawing);
  for (const std::vector<bool>& row : modules) EXPECT_EQ(row.size(), modules.front().size());
  // Since rows come in pairs, an odd QR side n gives n + 1 rows, e.g. side 25 drawn on 13 lines
  // gives 26 rows, the last half row blank.
  EXPECT_EQ(modules.size(), modules.front().size() + 1);  // odd side, last half row blank
  EXPECT_TRUE(Exists("enrol.png"));
  // Bytes 1 to 3 of a PNG file's signature spell "PNG".
  EXPECT_EQ(Read("enrol.png").substr(1, 3), "PNG");

  SKIP_WITHOUT_PEER(kZbarimg, "zbarimg");
  // The drawing is rebuilt as an image at 4 pixels per module, so the peer can decode what the
  // terminal shows.
  Write("drawing.pbm", Pbm(modules, 4));
  for (const char* image : {"enrol.png", "drawing.pbm"}) {
    const ProcessResult decoded = RunPeer(kZbarimg, {"--quiet", "--raw", image});
    EXPECT_EQ(decoded.exit_status, 0) << image << ": " << decoded.err;
    EXPECT_EQ(decoded.out, uri + "\n") << image;
  }
}

// ---------------------------------------------------------------------------
// token
// ---------------------------------------------------------------------------

// SignedToken makes a token the way the engine does, with chosen times.
std::string SignedToken(const std::string& payload, const std::string& key) {
  // The signature is computed over the payload text alone, and the token is the payload, a dot,
  // then that signature.
  return payload + "." + brevimo::SecureAuthEngine::hmac_sha256(key, payload);
}

// Payloads carry user, role, company, issued and expiry times, colon-separated; the cases cover a
// future expiry, a past one, a negative issue time, a wrong key and a token without a signature.
TEST_F(BrevimoToolTest, TokenVerifyShowsWhatTheTokenCarries) {
  const struct {
    const char* label;
    std::string token;
    int status;
    const char* out;
  } kCases[] = {
      {"valid until 2100", SignedToken("DIR_01:DIREKTUR:PT_A:1700000000:4102444800", kSigningKey),
       0,
       "user: DIR_01\nrole: DIREKTUR\ncompany: PT_A\n"
       "issued: 1700000000 (2023-11-14 22:13:20 UTC)\n"
       "expires: 4102444800 (2100-01-01 00:00:00 UTC)\nvalid: yes\n"},
      {"expired, leap day", SignedToken("hr:HRD:PT_B:951782400:951811200", kSigningKey), 1,
       "user: hr\nrole: HRD\ncompany: PT_B\n"
       "issued: 951782400 (2000-02-29 00:00:00 UTC)\n"
       "expires: 951811200 (2000-02-29 08:00:00 UTC)\n"
       "valid: no (expired at 2000-02-29 08:00:00 UTC)\n"},
      {"before 1970, beyond 9999", SignedToken("a:b:c:-86401:253402300800", kSigningKey), 0,
       "user: a\nrole: b\ncompany: c\n"
       "issued: -86401 (1969-12-30 23:59:59 UTC)\nexpires: 253402300800\nvalid: yes\n"},
      {"another key", SignedToken("DIR_01:DIREKTUR:PT_A:1700000000:4102444800", "other_key"), 1,
       "valid: no (bad signature)\n"},
      {"not a token", "DIR_01:DIREKTUR", 1, "valid: no (malformed)\n"},
  };
  for (const auto& c : kCases) {
    // The token goes in on standard input, followed by a line end.
    const ProcessResult result = Run({"token", "verify"}, c.token + "\n");
    EXPECT_EQ(result.exit_status, c.status) << c.label << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.label;
  }
  // A token just made by the engine under the same key.
  brevimo_test::ScopedEnv key("BREVIMO_SESSION_SIGNING_KEY", std::string(kSigningKey));
  const std::string fresh =
      brevimo::SecureAuthEngine::create_session_token("u", "DIREKTUR", "PT_C", 28800);
  // Unlike the cases above, fresh is sent with no line end.
  EXPECT_EQ(Run({"token", "verify"}, fresh).exit_status, 0);
}

// ---------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------

TEST_F(BrevimoToolTest, BadInputIsRefusedWithAMessageAndNoOutput) {
  Write("good.secret", kRfc6238Sha1Secret);
  Write("bad.secret", "GEZDGNBV1\n");  // '1' is not in the Base32 alphabet
  Write("data.txt", "data");
  static const struct {
    Args args;
    const char* message;
  } kCases[] = {
      // Missing files.
      {{"hmac-sha256", "--key-file", "no-such-key", "data.txt"}, "no-such-key: "},
      {{"otp", "code", "--secret-file", "no-such-secret"}, "no-such-secret: "},
      // Bad secrets.
      {{"otp", "code", "--secret-file", "bad.secret"}, "bad.secret: not Base32"},
      {{"otp", "verify", "123456", "--secret-file", "bad.secret"}, "bad.secret: not Base32"},
      // Unknown commands and options.
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"otp", "frobnicate"}, "unknown command 'frobnicate'"},
      {{"otp"}, "missing command"},
      {{"sha256", "--bogus"}, "unknown option '--bogus'"},
      {{"sha256", "-x"}, "unknown option '-x'"},
      {{"sha256", "--check=yes"}, "'--check' takes no value"},
      {{"sha256", "--s"}, "option '--s' is ambiguous; possibilities: '--status' '--strict'"},
      {{"sha256", "--tag", "--check"}, "the --tag option is meaningless when verifying"},
      {{"sha256", "--quiet"}, "the --quiet option is meaningful only when verifying"},
      // Bad option values.
      {{"otp", "code", "--secret-file", "good.secret", "--digits", "9"}, "--digits: "},
      {{"otp", "code", "--secret-file", "good.secret", "--digits", "6x"}, "--digits: "},
      {{"otp", "code", "--secret-file", "good.secret", "--period", "0"}, "--period: "},
      {{"otp", "code", "--secret-file", "good.secret", "--algorithm", "md5"}, "--algorithm: "},
      {{"otp", "code", "--secret-file", "good.secret", "--time", "soon"}, "--time: "},
      {{"otp", "code", "--secret-file", "good.secret", "--time", "-1"}, "before the start time"},
      {{"otp", "code", "--secret-file", "good.secret", "--scheme", "other"}, "--scheme: "},
      {{"otp", "code", "--secret-file", "good.secret", "--scheme", "engine", "--digits", "8"},
       "6 digits"},
      {{"otp", "verify", "1", "--secret-file", "good.secret", "--window", "-1"}, "--window: "},
      {{"password", "hash", "--iterations", "0"}, "--iterations: "},
      {{"password", "hash", "--iterations", "many"}, "--iterations: "},
      {{"otp", "code", "--digits"}, "'--digits' needs a value"},
      // Missing or extra arguments; secrets never on the command line.
      {{"hmac-sha256", "data.txt"}, "--key-file is required"},
      {{"hmac-sha256", "--key-file", "-"}, "a FILE cannot be standard input too"},
      {{"hmac-sha256", "--key-file", "-", "-c", "data.txt", "-"},
       "a FILE cannot be standard input too"},
      {{"otp", "code"}, "--secret-file is required"},
      {{"otp", "verify", "--secret-file", "good.secret"}, "expected one argument"},
      {{"otp", "new", "--issuer", "Veltaro"}, "--issuer and --account are required"},
      {{"otp", "new", "--issuer", "A:B", "--account", "x"}, "may not hold ':'"},
      {{"password", "verify"}, "expected --stored-file F (or - for standard input)"},
      {{"password", "hash", "hunter2"}, "unexpected argument 'hunter2'"},
      {{"token", "verify", "a:b:c:1:2.sig"}, "unexpected argument"},
  };
  // Every refusal must exit 2, start standard error with "brevimo: ", contain its message and
  // print nothing on standard output.
  for (const auto& c : kCases) {
    const ProcessResult result = Run(c.args);
    std::string command;
    // command joins the arguments only to label failures.
    for (const std::string& arg : c.args) command += arg + " ";
    EXPECT_EQ(result.exit_status, 2) << command;
    EXPECT_EQ(result.err.rfind("brevimo: ", 0), 0u) << command << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << command << ": " << result.err;
    EXPECT_EQ(result.out, "") << command;
  }

  // Input that is not there: a password, a token.
  for (const Args& args : {Args{"password", "hash"}, Args{"password", "verify", Sha256Hex("x")},
                           Args{"token", "verify"}}) {
    const ProcessResult result = Run(args, "");
    EXPECT_EQ(result.exit_status, 2) << args[0];
    EXPECT_NE(result.err.find("nothing on standard input"), std::string::npos) << result.err;
  }

  // A PNG that cannot be written leaves no file and prints no secret.
  const ProcessResult png =
      Run({"otp", "new", "--issuer", "I", "--account", "A", "--png", "no-such-dir/qr.png"});
  EXPECT_EQ(png.exit_status, 2);
  EXPECT_EQ(png.out, "");
  EXPECT_EQ(png.err.rfind("brevimo: ", 0), 0u) << png.err;
  // The secret must not be printed, and the missing directory must not be created.
  EXPECT_FALSE(Exists("no-such-dir"));
}

TEST_F(BrevimoToolTest, HelpAndVersion) {
  static const Args kHelps[] = {
      {"--help"},
      {"-h"},
      {"sha256", "--help"},
      {"hmac-sha256", "-h"},
      {"password", "--help"},
      {"password", "hash", "--help"},
      {"password", "verify", "--help"},
      {"otp", "--help"},
      {"otp", "new", "--help"},
      {"otp", "import", "--help"},
      {"otp", "code", "--help"},
      {"otp", "verify", "--help"},
      {"token", "--help"},
      {"token", "new", "--help"},
      {"token", "verify", "--help"},
  };
  for (const Args& args : kHelps) {
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exit_status, 0) << args[0];
    // Every help text, at any level, starts with "usage: brevimo " on standard output and exits 0.
    EXPECT_EQ(result.out.rfind("usage: brevimo ", 0), 0u) << args[0] << ": " << result.out;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_NE(Run({"otp", "code", "--help"}).out.find("--secret-file"), std::string::npos);

  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // The version line is the program name, a blank and the build's version text, and nothing more.
  EXPECT_EQ(version.out, std::string("brevimo ") + kVersion + "\n");
}

}  // namespace
