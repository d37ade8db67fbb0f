// The check of checksum lists (sha256 -c), end to end: lists written by
// hand and by sha256sum, checked after a file changed and another went, and
// improper lines, several lists and lists that cannot be read. sha256sum's
// own verdict on the same lists is in digest/sha256sum_differential_test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_tool_test::Args;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::RandomBytes;
using brevimo_tool_test::Sha256Hex;
using brevimo_tool_test::ToolTest;

constexpr char kSha256sum[] = SHA256SUM_PATH;

using ChecksumCheckTest = ToolTest;

// The check of a list made while four files were intact, after one was
// changed and another removed.
class Sha256CheckTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Write("good.txt", "good\n");
    Write("name with spaces.txt", "spaces\n");
    Write("corrupted.bin", RandomBytes(1000, 1));
    Write("missing.txt", "gone soon\n");
  }

  const Args names_ = {"good.txt", "name with spaces.txt", "corrupted.bin", "missing.txt"};

  void ExpectCheckReports(const std::string& sums) {
    Write("SUMS", sums);
    const ProcessResult intact = Run({"sha256", "-c", "SUMS"});
    EXPECT_EQ(intact.exit_status, 0) << intact.err;
    EXPECT_EQ(intact.out,
              "good.txt: OK\nname with spaces.txt: OK\ncorrupted.bin: OK\nmissing.txt: OK\n");

    Write("corrupted.bin", RandomBytes(1000, 2));
    Remove("missing.txt");
    // The list from a file, and from standard input.
    for (const Args& args : {Args{"sha256", "--check", "SUMS"}, Args{"sha256", "-c"}}) {
      const ProcessResult spoiled = Run(args, sums);
      EXPECT_EQ(spoiled.exit_status, 1);
      EXPECT_EQ(spoiled.out,
                "good.txt: OK\n"
                "name with spaces.txt: OK\n"
                "corrupted.bin: FAILED\n"
                "missing.txt: FAILED open or read\n");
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
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sums += hex + (name == "good.txt" ? " *" : "  ") + name + "\r\n";
  }
  ExpectCheckReports(sums);
}

TEST_F(Sha256CheckTest, ChecksListMadeBySha256sum) {
  SKIP_WITHOUT_PEER(kSha256sum, "sha256sum");
  const ProcessResult sums = RunPeer(kSha256sum, names_);
  ASSERT_EQ(sums.exit_status, 0) << sums.err;
  ExpectCheckReports(sums.out);
}

TEST_F(ChecksumCheckTest, CheckSkipsImproperLinesAndChecksEveryList) {
  Write("x.txt", "x");
  const std::string x = Sha256Hex("x");
  Write("MIXED", "# made by hand\n\n" + x + "  x.txt\n" + x + " x.txt\n" + "SHA256 (x.txt) = " + x +
                     "\r\n" + "MD5 (x.txt) = 9dd4e461268c8034f5c8564e155c67a6\n");
  // The first GNU line of each list decides between one blank and two.
  Write("ONE", x + " x.txt\n");
  Write("TWO", x + "  x.txt\n");
  Write("JUNK", "-----BEGIN PGP SIGNED MESSAGE-----\n");
  const struct {
    Args args;
    int status;
    const char* out;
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
    EXPECT_EQ(result.exit_status, c.status) << c.args[2];
    EXPECT_EQ(result.out, c.out) << c.args[2];
    EXPECT_EQ(result.err.substr(0, std::string(c.err).size()), c.err) << c.args[2];
  }
}

// A digest that differs from the file's in one byte alone, wherever that
// byte is, fails: the comparison looks at all 32.
TEST_F(ChecksumCheckTest, ADigestOffByOneByteAnywhereFails) {
  Write("x.txt", "x");
  const std::string digest = Sha256Hex("x");
  for (const std::size_t byte : {std::size_t{0}, std::size_t{15}, std::size_t{31}}) {
    SCOPED_TRACE(byte);
    std::string changed = digest;
    char& digit = changed[2 * byte + 1];
    digit = digit == '0' ? '1' : '0';
    Write("SUMS", changed + "  x.txt\n" + digest + "  x.txt\n");
    const ProcessResult result = Run({"sha256", "-c", "SUMS"});
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, "x.txt: FAILED\nx.txt: OK\n");
  }
}

}  // namespace
