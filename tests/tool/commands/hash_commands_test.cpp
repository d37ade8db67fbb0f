// brevimo sha256 and hmac-sha256, end to end: the FIPS 180-2 and RFC 4231
// known answers, files read across the tool's 1 MiB reads, output byte for
// byte as sha256sum's, unreadable files, and HMAC lists written and checked
// under their key. The checks of lists are in checksums/checksum_check_test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_tool_test::Args;
using brevimo_tool_test::Concat;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::RandomBytes;
using brevimo_tool_test::Sha256Hex;
using brevimo_tool_test::ToolTest;

constexpr char kSha256sum[] = SHA256SUM_PATH;

std::string HmacSha256Hex(const std::string& key, const std::string& data) {
  return brevimo::SecureAuthEngine::hmac_sha256(key, data);
}

using HashCommandsTest = ToolTest;

TEST_F(HashCommandsTest, Sha256PrintsKnownDigests) {
  // FIPS 180-2, Appendix B.1 and B.2, and the digest of the empty message.
  static const struct {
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
  Args args = {"sha256"};
  std::string expected;
  for (const auto& c : kCases) {
    args.push_back(Write(c.name, c.contents));
    expected += std::string(c.digest) + "  " + c.name + "\n";
    for (const Args& stdin_args : {Args{"sha256"}, Args{"sha256", "-"}}) {
      const ProcessResult piped = Run(stdin_args, c.contents);
      EXPECT_EQ(piped.exit_status, 0) << c.name;
      EXPECT_EQ(piped.out, std::string(c.digest) + "  -\n") << c.name;
    }
  }
  const ProcessResult files = Run(args);
  EXPECT_EQ(files.exit_status, 0) << files.err;
  EXPECT_EQ(files.out, expected);
  EXPECT_EQ(files.err, "");
}

TEST_F(HashCommandsTest, Sha256StreamsFilesAcrossReads) {
  // Sizes around the tool's 1 MiB reads, against the one-shot function.
  for (const std::size_t size :
       {std::size_t{(1u << 20) - 1}, std::size_t{1u << 20}, std::size_t{(3u << 20) + 17}}) {
    SCOPED_TRACE(size);
    const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size));
    Write("big.bin", data);
    EXPECT_EQ(Run({"sha256", "big.bin"}).out, Sha256Hex(data) + "  big.bin\n");
    EXPECT_EQ(Run({"sha256"}, data).out, Sha256Hex(data) + "  -\n");
  }
}

TEST_F(HashCommandsTest, Sha256OutputIsByteIdenticalToSha256sum) {
  SKIP_WITHOUT_PEER(kSha256sum, "sha256sum");
  std::string all_bytes;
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
    ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
    EXPECT_EQ(ours.exit_status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
  }
}

TEST_F(HashCommandsTest, Sha256ReportsUnreadableFilesAndGoesOn) {
  Write("data.txt", "data");
  const ProcessResult result = Run({"sha256", "no-such-file", "data.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, Sha256Hex("data") + "  data.txt\n");
  EXPECT_EQ(result.err.rfind("brevimo: no-such-file: ", 0), 0u) << result.err;
}

TEST_F(HashCommandsTest, HmacSha256UsesTheKeyFileBytesExactly) {
  // RFC 4231, test case 2.
  Write("jefe.key", "Jefe");
  Write("message.txt", "what do ya want for nothing?");
  const ProcessResult known = Run({"hmac-sha256", "--key-file", "jefe.key", "message.txt"});
  EXPECT_EQ(known.exit_status, 0) << known.err;
  EXPECT_EQ(known.out,
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843  message.txt\n");

  // Keys shorter and longer than the 64-byte block, with a line end that
  // counts, over data across the 1 MiB reads, from a file and from stdin.
  const std::string data = RandomBytes((1u << 20) + 3, 3);
  Write("data.bin", data);
  for (std::string key : {std::string("Jefe\n"), RandomBytes(100, 4)}) {
    key.back() = '\n';
    Write("key", key);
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
  Write("MACS", known.out);
  Write("jefe-line.key", "Jefe\n");
  const ProcessResult quiet =
      Run({"hmac-sha256", "--key-file", "jefe-line.key", "-c", "--status", "MACS"});
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(HashCommandsTest, HmacSha256WritesAndChecksListsLikeSha256) {
  // RFC 4231, test case 2, in BSD style; the key may come from standard
  // input when no file does.
  Write("jefe.key", "Jefe");
  Write("message.txt", "what do ya want for nothing?");
  const std::string mac = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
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
  const ProcessResult other = Run({"hmac-sha256", "--key-file", "other.key", "-c", "MACS"});
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_NE(other.err.find("3 computed checksums did NOT match"), std::string::npos) << other.err;
}

}  // namespace
