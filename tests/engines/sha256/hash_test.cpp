// SHA-256, its kernels and their one dispatch: published known answers and
// differential checks against OpenSSL, every case through every compression
// path this machine offers; HMAC-SHA-256 and PBKDF2 on every path against the
// portable one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/common/hex.h"
#include "engines/sha256/sha256_context.h"
#include "engines/sha256/sha256_internal.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"
#include "support/sha256_forced_path.h"
#include "support/test_support.h"

namespace {

using brevimo_test::Bytes;
using brevimo_test::ForEachPath;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

using brevimo::SecureAuthEngine;
using brevimo::crypto::hmac_sha256_bytes;
using brevimo::crypto::pbkdf2_hmac_sha256;
using brevimo::crypto::sha256_bytes;
using brevimo::crypto::Sha256Digest;
namespace internal = brevimo::crypto::internal;

// Every compression path, available here or not.
constexpr internal::Sha256Path kEveryPath[] = {
    internal::Sha256Path::kPortable, internal::Sha256Path::kX86Simd,
    internal::Sha256Path::kX86Avx512, internal::Sha256Path::kShaExtensions,
    internal::Sha256Path::kArmv8};

// How the dispatch test's child process reports its path.
constexpr char kReportPathVariable[] = "BREVIMO_TEST_REPORT_SHA256_PATH";
// The child prints this prefix and then the path name on one line. The parent searches the child's
// whole output, which also carries gtest's own lines, for the prefix and reads the name up to the
// line end.
constexpr char kPathLinePrefix[] = "sha256 path in use: ";

// The references, computed by OpenSSL.
std::string OpenSslSha256(const Bytes& data) { return brevimo_test::OpenSslSha256Hex(data); }

// The three ways of feeding a message: whole, from an odd address, and one
// byte at a time through the incremental hasher.
std::string HashWhole(const Bytes& message) {
  // Hashes the message in one call from wherever the vector's storage begins.
  return Hex(sha256_bytes(message.data(), message.size()));
}

// Hashes the message from one byte past the start of a copy, so every kernel must also read input
// that does not start at the vector's own allocation. Example: a 3-byte message lands in bytes 1
// to 3 of a 4-byte buffer; byte 0 stays zero and is never hashed.
std::string HashUnaligned(const Bytes& message) {
  Bytes shifted(message.size() + 1);
  // The guard skips memcpy for an empty message, whose data() may be null; memcpy needs valid
  // pointers even for a length of zero.
  if (!message.empty()) std::memcpy(shifted.data() + 1, message.data(), message.size());
  return Hex(sha256_bytes(shifted.data() + 1, message.size()));
}

// Feeds the internal context one byte per Update, so every block is built up in the context's own
// buffer before it is compressed, and no piece ever holds a whole block.
std::string HashByteByByte(const Bytes& message) {
  internal::Sha256Context context;
  for (std::uint8_t byte : message) context.Update(&byte, 1);
  Sha256Digest digest;
  context.Finish(digest.data());
  return Hex(digest);
}

// ---------------------------------------------------------------------------
// SHA-256

TEST(Sha256Test, Fips180Examples) {
  // FIPS 180-4 examples (NIST CSRC "SHA256.pdf", "SHA2_Additional.pdf").
  static const struct {
    const char* name;
    std::string message;
    const char* digest;
  } kCases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"one million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  ForEachPath([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      const Bytes message = ToBytes(c.message);
      EXPECT_EQ(HashWhole(message), c.digest);
      EXPECT_EQ(HashUnaligned(message), c.digest);
      EXPECT_EQ(HashByteByByte(message), c.digest);
      // The string entry point returns lowercase hex, so it is compared directly with the
      // published digest.
      EXPECT_EQ(SecureAuthEngine::sha256(c.message), c.digest);
    }
  });
}

TEST(Sha256Test, PaddingBoundariesAndSplitsAtEveryOffset) {
  // The expected digests here come from OpenSSL, so the test needs it.
  SKIP_WITHOUT_OPENSSL();
  // 55 bytes still take one block with their padding, 56 need two; 63, 64
  // and 65 sit at a block edge; 119/120 and 127/128 repeat that one block on.
  static const std::size_t kLengths[] = {55, 56, 63, 64, 65, 119, 120, 127, 128, 129};
  std::mt19937 random(55);
  ForEachPath([&] {
    for (std::size_t length : kLengths) {
      SCOPED_TRACE(length);
      const Bytes message = RandomBytes(random, length);
      const std::string expected = OpenSslSha256(message);
      EXPECT_EQ(HashWhole(message), expected);
      // Two pieces, split at every offset, give the same digest as one call.
      for (std::size_t split = 0; split <= length; ++split) {
        internal::Sha256Context context;
        // The split runs from 0 to length inclusive, so the first or the second Update gets zero
        // bytes. Example: length 64, split 0 gives Update(p, 0), then Update(p, 64).
        context.Update(message.data(), split);
        context.Update(message.data() + split, length - split);
        Sha256Digest digest;
        context.Finish(digest.data());
        // ASSERT leaves this call of the lambda at the first wrong split, so one broken path
        // reports a single failure rather than one for each offset.
        ASSERT_EQ(Hex(digest), expected) << "split at " << split;
      }
    }
  });
}

TEST(Sha256Test, MatchesOpenSslForEveryLengthUpTo300) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(300);
  ForEachPath([&] {
    // Lengths 0 to 300 cover every remainder modulo 64 at least four times and reach four full
    // blocks plus 44 bytes.
    for (std::size_t length = 0; length <= 300; ++length) {
      SCOPED_TRACE(length);
      const Bytes message = RandomBytes(random, length);
      const std::string expected = OpenSslSha256(message);
      ASSERT_EQ(HashWhole(message), expected);
      ASSERT_EQ(HashUnaligned(message), expected);
    }
  });
}

// Each input must hash exactly as its bytes do at OpenSSL, so the string's size counts, not a
// terminator.
TEST(Sha256Test, StringFormHashesEveryByteOfTheString) {
  SKIP_WITHOUT_OPENSSL();
  // No terminator, no trimming: an embedded NUL, blanks and UTF-8 all count.
  static const std::string kInputs[] = {std::string("a\0b", 3), " abc ",
                                        "Rp 5.000.000 \xF0\x9F\x93\xA6", "\n"};
  ForEachPath([&] {
    for (const std::string& input : kInputs) {
      SCOPED_TRACE(input);
      EXPECT_EQ(SecureAuthEngine::sha256(input), OpenSslSha256(ToBytes(input)));
    }
  });
}

// compress_words takes the block already parsed into sixteen big-endian words and writes the new
// state to its third argument. It must give what compress_blocks gives for the same block, whether
// its output is separate or overlaps the words or the state.
TEST(Sha256KernelTest, WordEntryMatchesByteEntryWhateverItsOutputAliases) {
  std::mt19937 random(16);
  ForEachPath([&] {
    const internal::Sha256Kernel& kernel = internal::Sha256ActiveKernel();
    for (int round = 0; round < 20; ++round) {
      const Bytes block = RandomBytes(random, 64);
      std::uint32_t words[16];
      for (std::size_t t = 0; t < 16; ++t) {
        // Big-endian: bytes 01 02 03 04 make the word 0x01020304.
        words[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
                   std::uint32_t{block[4 * t + 2]} << 8 | block[4 * t + 3];
      }
      std::uint32_t state[8];
      // A random starting state rather than the standard initial values, so a kernel that ignored
      // its state input would fail.
      for (std::uint32_t& word : state) word = static_cast<std::uint32_t>(random());

      std::uint32_t expected[8];
      std::memcpy(expected, state, sizeof(state));
      kernel.compress_blocks(expected, block.data(), 1);

      std::uint32_t separate[8];
      kernel.compress_words(state, words, separate);
      EXPECT_EQ(0, std::memcmp(separate, expected, sizeof(expected)));

      std::uint32_t into_words[16];
      std::memcpy(into_words, words, sizeof(words));
      // The result overwrites the first eight of the sixteen input words that the kernel is still
      // reading.
      kernel.compress_words(state, into_words, into_words);
      EXPECT_EQ(0, std::memcmp(into_words, expected, sizeof(expected)));

      std::uint32_t into_state[8];
      std::memcpy(into_state, state, sizeof(state));
      // Here the result overwrites the state that is the kernel's input.
      kernel.compress_words(into_state, words, into_state);
      EXPECT_EQ(0, std::memcmp(into_state, expected, sizeof(expected)));
    }
  });
}

// Every accelerated path against the portable one, entry point by entry
// point, on random states and messages. Runs on every target: the portable
// code is the reference wherever OpenSSL is missing.
TEST(Sha256KernelTest, EveryPathMatchesThePortableKernel) {
  // The portable kernel is taken directly, so it stays the reference whatever path ForEachPath
  // forces.
  const internal::Sha256Kernel& portable = internal::kSha256PortableKernel;
  std::mt19937 random(180);
  auto random_words = [&](std::uint32_t* words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint32_t>(random());
  };
  ForEachPath([&] {
    const internal::Sha256Kernel& kernel = internal::Sha256ActiveKernel();
    // Block counts on both sides of the kernels' two-block steps.
    for (std::size_t count = 0; count <= 7; ++count) {
      SCOPED_TRACE(testing::Message() << count << " blocks");
      const Bytes blocks = RandomBytes(random, 64 * count);
      std::uint32_t expected[8];
      random_words(expected, 8);
      std::uint32_t state[8];
      std::memcpy(state, expected, sizeof(state));
      portable.compress_blocks(expected, blocks.data(), count);
      kernel.compress_blocks(state, blocks.data(), count);
      EXPECT_EQ(0, std::memcmp(state, expected, sizeof(state)));
    }
    for (std::uint64_t count = 0; count <= 5; ++count) {
      SCOPED_TRACE(testing::Message() << count << " PBKDF2 iterations");
      // Both kernels start from the same random inner and outer key states and the same random u
      // and t, run the same number of iterations (0 included) and must leave u and t alike.
      internal::HmacSha256Key key;
      random_words(key.inner, 8);
      random_words(key.outer, 8);
      std::uint32_t expected_u[8], expected_t[8], u[8], t[8];
      random_words(expected_u, 8);
      random_words(expected_t, 8);
      std::memcpy(u, expected_u, sizeof(u));
      std::memcpy(t, expected_t, sizeof(t));
      portable.pbkdf2_iterations(key, expected_u, expected_t, count);
      kernel.pbkdf2_iterations(key, u, t, count);
      EXPECT_EQ(0, std::memcmp(u, expected_u, sizeof(u)));
      EXPECT_EQ(0, std::memcmp(t, expected_t, sizeof(t)));
    }
  });
}

// The same through the public functions: every length up to five blocks and
// a longer message, HMAC keys across the block size, PBKDF2 with random
// passwords, salts and counts.
TEST(Sha256KernelTest, EveryPathMatchesPortableThroughThePublicFunctions) {
  std::mt19937 random(2104);
  std::vector<Bytes> messages;
  for (std::size_t length = 0; length <= 320; ++length)
    messages.push_back(RandomBytes(random, length));
  // 10007 bytes is 156 whole blocks and 23 bytes over, so the final partial block is exercised on
  // a long message as well.
  messages.push_back(RandomBytes(random, 10007));
  struct Derivation {
    Bytes password, salt;
    int iterations;
  };
  std::vector<Derivation> derivations;
  for (int i = 0; i < 20; ++i) {
    // Passwords and salts of 0 to 149 bytes, and 1 to 40 iterations.
    derivations.push_back({RandomBytes(random, random() % 150), RandomBytes(random, random() % 150),
                           1 + static_cast<int>(random() % 40)});
  }
  std::vector<std::string> expected;
  auto compute = [&] {
    std::vector<std::string> results;
    for (const Bytes& message : messages) {
      results.push_back(HashWhole(message));
      results.push_back(HashUnaligned(message));
      // The message as a key (0 to 320 bytes: shorter, equal to and longer
      // than the block) over the longest message.
      results.push_back(Hex(hmac_sha256_bytes(message.data(), message.size(),
                                              messages.back().data(), messages.back().size())));
    }
    for (const Derivation& d : derivations) {
      results.push_back(Hex(pbkdf2_hmac_sha256(d.password.data(), d.password.size(), d.salt.data(),
                                               d.salt.size(), d.iterations)));
    }
    return results;
  };
  {
    // The references are computed with the portable path forced; the scope ends the forcing before
    // ForEachPath runs.
    internal::ScopedSha256Path portable(internal::Sha256Path::kPortable);
    ASSERT_TRUE(portable.forced());
    expected = compute();
  }
  ForEachPath([&] {
    const std::vector<std::string> results = compute();
    ASSERT_EQ(results.size(), expected.size());
    // Results are compared by index: message m gives entries 3m to 3m+2 (whole, unaligned, HMAC),
    // and the 322 messages fill 966 entries, so a failure at index 967 is derivation 1.
    for (std::size_t i = 0; i < results.size(); ++i) ASSERT_EQ(results[i], expected[i]) << i;
  });
}

TEST(Sha256DispatchTest, ListsPortableFirstAndForcesExactlyTheListedPaths) {
  const std::vector<internal::Sha256Path> paths = internal::Sha256AvailablePaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), internal::Sha256Path::kPortable);
  // The path chosen with nothing forced, which every unforced check below compares against.
  const internal::Sha256Path automatic = internal::Sha256ActivePath();
  std::string names;
  for (const internal::Sha256Path path : kEveryPath) {
    const bool listed = std::find(paths.begin(), paths.end(), path) != paths.end();
    SCOPED_TRACE(internal::Sha256PathName(path));
    internal::ScopedSha256Path scoped(path);
    // Forcing succeeds exactly for the listed paths; for an unlisted one forced() is false and the
    // active path stays the automatic one.
    EXPECT_EQ(scoped.forced(), listed);
    EXPECT_EQ(internal::Sha256ActivePath(), listed ? path : automatic);
    if (listed) names += std::string(names.empty() ? "" : ",") + internal::Sha256PathName(path);
  }
  // Records the comma-separated list of usable paths in the test's output.
  RecordProperty("sha256_paths", names);
  EXPECT_EQ(internal::Sha256ActivePath(), automatic);
}

TEST(Sha256DispatchTest, PathNamesRoundTrip) {
  for (const internal::Sha256Path path : kEveryPath) {
    const auto parsed = internal::Sha256PathFromName(internal::Sha256PathName(path));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, path);
  }
  // Parsing takes exact, case-sensitive names: no trimming, no prefixes, and no other spellings.
  static const char* const kNotNames[] = {"",    "PORTABLE", " portable", "portable ",
                                          "sha", "x86_simd", "armv8 ",    "unknown"};
  for (const char* name : kNotNames) {
    EXPECT_FALSE(internal::Sha256PathFromName(name).has_value()) << '"' << name << '"';
  }
}

// Run as a child process by the next test: prints the path in use, which
// the child chose from its own environment at its first hash.
TEST(Sha256DispatchTest, ChildProcessPrintsThePathInUse) {
  // Without the variable this test returns at once and passes, so in an ordinary run it does
  // nothing.
  if (!brevimo_test::GetEnv(kReportPathVariable)) return;  // only as a child
  std::printf("%s%s\n", kPathLinePrefix, internal::Sha256PathName(internal::Sha256ActivePath()));
}

TEST(Sha256DispatchTest, SettingChoosesAnAvailablePathAndIgnoresAnyOtherValue) {
  const std::vector<internal::Sha256Path> paths = internal::Sha256AvailablePaths();
  // The test expects the automatic choice to be the last path in the available list.
  const std::string automatic = internal::Sha256PathName(paths.back());
  struct Case {
    std::optional<std::string> setting;
    std::string expected;
  };
  // Unset, empty, wrong case, unknown and blank-prefixed settings must all fall back to the
  // automatic path.
  std::vector<Case> cases = {
      {std::nullopt, automatic}, {"", automatic},          {"PORTABLE", automatic},
      {"bogus", automatic},      {" portable", automatic},
  };
  // Each known name must select its own path when it is listed, and fall back to the automatic
  // path otherwise.
  for (const internal::Sha256Path path : kEveryPath) {
    const bool listed = std::find(paths.begin(), paths.end(), path) != paths.end();
    cases.push_back(
        {internal::Sha256PathName(path), listed ? internal::Sha256PathName(path) : automatic});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? '"' + *c.setting + '"' : std::string("unset"));
    brevimo_test::ProcessOptions options;
    // The setting under test goes into the child's environment together with the variable that
    // makes the child test print its line.
    options.env = {{"BREVIMO_SHA256_PATH", c.setting}, {kReportPathVariable, "1"}};
    // Runs this same test binary, filtered to the child test, so the child chooses its path from
    // its own environment at its first hash rather than inheriting the parent's choice.
    const brevimo_test::ProcessResult child = brevimo_test::RunProcess(
        brevimo_test::TargetCommand(
            HASH_TEST_PATH, {"--gtest_filter=Sha256DispatchTest.ChildProcessPrintsThePathInUse"}),
        options);
    ASSERT_EQ(child.exit_status, 0) << child.out << child.err;
    const std::size_t at = child.out.find(kPathLinePrefix);
    ASSERT_NE(at, std::string::npos) << child.out;
    const std::size_t begin = at + std::strlen(kPathLinePrefix);
    // Reads from the end of the prefix to the first CR or LF. Example: "sha256 path in use:
    // <name>\n" yields "<name>"; if no line end follows, find_first_of gives npos and substr takes
    // the rest of the output.
    EXPECT_EQ(child.out.substr(begin, child.out.find_first_of("\r\n", begin) - begin), c.expected);
  }
}

}  // namespace
