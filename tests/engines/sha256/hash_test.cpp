// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256: published known answers and
// differential checks against OpenSSL, every case through every compression
// path this machine offers.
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
#include "common/hex.h"
#include "sha256/sha256_internal.h"
#include "support/hash_test_support.h"
#include "support/openssl_reference.h"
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
constexpr char kPathLinePrefix[] = "sha256 path in use: ";

// The references, computed by OpenSSL.
std::string OpenSslSha256(const Bytes& data) { return brevimo_test::OpenSslSha256Hex(data); }

std::string OpenSslHmac(const Bytes& key, const Bytes& message) {
  return brevimo_test::OpenSslHmacSha256Hex(key, message);
}

std::string OpenSslPbkdf2(const Bytes& password, const Bytes& salt, int iterations) {
  return brevimo_test::OpenSslPbkdf2Sha256Hex(password, salt, iterations);
}

// The three ways of feeding a message: whole, from an odd address, and one
// byte at a time through the incremental hasher.
std::string HashWhole(const Bytes& message) {
  return Hex(sha256_bytes(message.data(), message.size()));
}

std::string HashUnaligned(const Bytes& message) {
  Bytes shifted(message.size() + 1);
  if (!message.empty()) std::memcpy(shifted.data() + 1, message.data(), message.size());
  return Hex(sha256_bytes(shifted.data() + 1, message.size()));
}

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
      EXPECT_EQ(SecureAuthEngine::sha256(c.message), c.digest);
    }
  });
}

TEST(Sha256Test, PaddingBoundariesAndSplitsAtEveryOffset) {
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
        context.Update(message.data(), split);
        context.Update(message.data() + split, length - split);
        Sha256Digest digest;
        context.Finish(digest.data());
        ASSERT_EQ(Hex(digest), expected) << "split at " << split;
      }
    }
  });
}

TEST(Sha256Test, MatchesOpenSslForEveryLengthUpTo300) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(300);
  ForEachPath([&] {
    for (std::size_t length = 0; length <= 300; ++length) {
      SCOPED_TRACE(length);
      const Bytes message = RandomBytes(random, length);
      const std::string expected = OpenSslSha256(message);
      ASSERT_EQ(HashWhole(message), expected);
      ASSERT_EQ(HashUnaligned(message), expected);
    }
  });
}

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

TEST(Sha256KernelTest, WordEntryMatchesByteEntryWhateverItsOutputAliases) {
  std::mt19937 random(16);
  ForEachPath([&] {
    const internal::Sha256Kernel& kernel = internal::Sha256ActiveKernel();
    for (int round = 0; round < 20; ++round) {
      const Bytes block = RandomBytes(random, 64);
      std::uint32_t words[16];
      for (std::size_t t = 0; t < 16; ++t) {
        words[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
                   std::uint32_t{block[4 * t + 2]} << 8 | block[4 * t + 3];
      }
      std::uint32_t state[8];
      for (std::uint32_t& word : state) word = static_cast<std::uint32_t>(random());

      std::uint32_t expected[8];
      std::memcpy(expected, state, sizeof(state));
      kernel.compress_blocks(expected, block.data(), 1);

      std::uint32_t separate[8];
      kernel.compress_words(state, words, separate);
      EXPECT_EQ(0, std::memcmp(separate, expected, sizeof(expected)));

      std::uint32_t into_words[16];
      std::memcpy(into_words, words, sizeof(words));
      kernel.compress_words(state, into_words, into_words);
      EXPECT_EQ(0, std::memcmp(into_words, expected, sizeof(expected)));

      std::uint32_t into_state[8];
      std::memcpy(into_state, state, sizeof(state));
      kernel.compress_words(into_state, words, into_state);
      EXPECT_EQ(0, std::memcmp(into_state, expected, sizeof(expected)));
    }
  });
}

// Every accelerated path against the portable one, entry point by entry
// point, on random states and messages. Runs on every target: the portable
// code is the reference wherever OpenSSL is missing.
TEST(Sha256KernelTest, EveryPathMatchesThePortableKernel) {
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
  messages.push_back(RandomBytes(random, 10007));
  struct Derivation {
    Bytes password, salt;
    int iterations;
  };
  std::vector<Derivation> derivations;
  for (int i = 0; i < 20; ++i) {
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
    internal::ScopedSha256Path portable(internal::Sha256Path::kPortable);
    ASSERT_TRUE(portable.forced());
    expected = compute();
  }
  ForEachPath([&] {
    const std::vector<std::string> results = compute();
    ASSERT_EQ(results.size(), expected.size());
    for (std::size_t i = 0; i < results.size(); ++i) ASSERT_EQ(results[i], expected[i]) << i;
  });
}

TEST(Sha256DispatchTest, ListsPortableFirstAndForcesExactlyTheListedPaths) {
  const std::vector<internal::Sha256Path> paths = internal::Sha256AvailablePaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), internal::Sha256Path::kPortable);
  const internal::Sha256Path automatic = internal::Sha256ActivePath();
  std::string names;
  for (const internal::Sha256Path path : kEveryPath) {
    const bool listed = std::find(paths.begin(), paths.end(), path) != paths.end();
    SCOPED_TRACE(internal::Sha256PathName(path));
    internal::ScopedSha256Path scoped(path);
    EXPECT_EQ(scoped.forced(), listed);
    EXPECT_EQ(internal::Sha256ActivePath(), listed ? path : automatic);
    if (listed) names += std::string(names.empty() ? "" : ",") + internal::Sha256PathName(path);
  }
  RecordProperty("sha256_paths", names);
  EXPECT_EQ(internal::Sha256ActivePath(), automatic);
}

TEST(Sha256DispatchTest, PathNamesRoundTrip) {
  for (const internal::Sha256Path path : kEveryPath) {
    const auto parsed = internal::Sha256PathFromName(internal::Sha256PathName(path));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, path);
  }
  static const char* const kNotNames[] = {"",    "PORTABLE", " portable", "portable ",
                                          "sha", "x86_simd", "armv8 ",    "unknown"};
  for (const char* name : kNotNames) {
    EXPECT_FALSE(internal::Sha256PathFromName(name).has_value()) << '"' << name << '"';
  }
}

// Run as a child process by the next test: prints the path in use, which
// the child chose from its own environment at its first hash.
TEST(Sha256DispatchTest, ChildProcessPrintsThePathInUse) {
  if (!brevimo_test::GetEnv(kReportPathVariable)) return;  // only as a child
  std::printf("%s%s\n", kPathLinePrefix, internal::Sha256PathName(internal::Sha256ActivePath()));
}

TEST(Sha256DispatchTest, SettingChoosesAnAvailablePathAndIgnoresAnyOtherValue) {
  const std::vector<internal::Sha256Path> paths = internal::Sha256AvailablePaths();
  const std::string automatic = internal::Sha256PathName(paths.back());
  struct Case {
    std::optional<std::string> setting;
    std::string expected;
  };
  std::vector<Case> cases = {
      {std::nullopt, automatic}, {"", automatic},          {"PORTABLE", automatic},
      {"bogus", automatic},      {" portable", automatic},
  };
  for (const internal::Sha256Path path : kEveryPath) {
    const bool listed = std::find(paths.begin(), paths.end(), path) != paths.end();
    cases.push_back(
        {internal::Sha256PathName(path), listed ? internal::Sha256PathName(path) : automatic});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? '"' + *c.setting + '"' : std::string("unset"));
    brevimo_test::ProcessOptions options;
    options.env = {{"BREVIMO_SHA256_PATH", c.setting}, {kReportPathVariable, "1"}};
    const brevimo_test::ProcessResult child = brevimo_test::RunProcess(
        brevimo_test::TargetCommand(
            HASH_TEST_PATH, {"--gtest_filter=Sha256DispatchTest.ChildProcessPrintsThePathInUse"}),
        options);
    ASSERT_EQ(child.exit_status, 0) << child.out << child.err;
    const std::size_t at = child.out.find(kPathLinePrefix);
    ASSERT_NE(at, std::string::npos) << child.out;
    const std::size_t begin = at + std::strlen(kPathLinePrefix);
    EXPECT_EQ(child.out.substr(begin, child.out.find_first_of("\r\n", begin) - begin), c.expected);
  }
}

// ---------------------------------------------------------------------------
// HMAC-SHA-256

TEST(HmacSha256Test, Rfc4231TestCases) {
  // RFC 4231, section 4. Test case 5 is truncated to 128 bits.
  static const struct {
    const char* name;
    Bytes key;
    std::string message;
    const char* mac;
  } kCases[] = {
      {"case 1", Bytes(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", ToBytes("Jefe"), "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", Bytes(20, 0xaa), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 4",
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
        0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19},
       std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 5", Bytes(20, 0x0c), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {"case 6", Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", Bytes(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than "
       "block-size data. The key needs to be hashed before being used by the "
       "HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  ForEachPath([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      const std::string expected = c.mac;
      const Bytes message = ToBytes(c.message);
      const std::string mac =
          Hex(hmac_sha256_bytes(c.key.data(), c.key.size(), message.data(), message.size()));
      EXPECT_EQ(mac.substr(0, expected.size()), expected);
      const std::string text_mac =
          SecureAuthEngine::hmac_sha256(std::string(c.key.begin(), c.key.end()), c.message);
      EXPECT_EQ(text_mac.substr(0, expected.size()), expected);
      EXPECT_EQ(text_mac, mac);
    }
  });
}

TEST(HmacSha256Test, KeyBlockRules) {
  // RFC 2104: a key longer than the block is replaced by its digest; a
  // shorter one is padded with zeros. So a 65-byte key is the same key as
  // its digest, a 64-byte key is not, and zero bytes appended to a key of
  // up to 64 bytes change nothing (the empty key is 64 zero bytes).
  std::mt19937 random(64);
  const Bytes message = ToBytes("message");
  auto mac = [&](const Bytes& key) {
    return Hex(hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size()));
  };
  auto digest_of = [](const Bytes& key) {
    const Sha256Digest digest = sha256_bytes(key.data(), key.size());
    return Bytes(digest.begin(), digest.end());
  };
  ForEachPath([&] {
    const Bytes key64 = RandomBytes(random, 64);
    const Bytes key65 = RandomBytes(random, 65);
    const Bytes key131 = RandomBytes(random, 131);
    EXPECT_NE(mac(key64), mac(digest_of(key64)));
    EXPECT_EQ(mac(key65), mac(digest_of(key65)));
    EXPECT_EQ(mac(key131), mac(digest_of(key131)));
    EXPECT_EQ(mac(Bytes{}), mac(Bytes(64, 0)));
    Bytes key20 = RandomBytes(random, 20);
    const std::string short_mac = mac(key20);
    key20.resize(64, 0);
    EXPECT_EQ(mac(key20), short_mac);
    if (!brevimo_test::OpenSslAvailable()) return;
    EXPECT_EQ(mac(key64), OpenSslHmac(key64, message));
    EXPECT_EQ(mac(key65), OpenSslHmac(key65, message));
    // An empty message is the inner pad alone.
    EXPECT_EQ(Hex(hmac_sha256_bytes(key65.data(), key65.size(), nullptr, 0)),
              OpenSslHmac(key65, Bytes{}));
  });
}

TEST(HmacSha256Test, MatchesOpenSslForEveryKeyLengthUpTo200) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(200);
  ForEachPath([&] {
    for (std::size_t key_length = 0; key_length <= 200; ++key_length) {
      // Message lengths sweep 0..300 across the key lengths.
      const std::size_t message_length = (key_length * 37) % 301;
      SCOPED_TRACE(testing::Message() << "key " << key_length << ", message " << message_length);
      const Bytes key = RandomBytes(random, key_length);
      const Bytes message = RandomBytes(random, message_length);
      ASSERT_EQ(Hex(hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size())),
                OpenSslHmac(key, message));
    }
  });
}

// ---------------------------------------------------------------------------
// PBKDF2-HMAC-SHA-256

TEST(Pbkdf2Test, PublishedVectors) {
  // First 32 bytes (or the whole key where shorter) of the PBKDF2-HMAC-SHA256
  // vectors of RFC 7914, section 11, and of the widely used set that extends
  // RFC 6070 to SHA-256.
  static const struct {
    std::string password;
    std::string salt;
    std::int64_t iterations;
    const char* key;
  } kCases[] = {
      {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "89b69d0516f829893c696226650a8687"},
      {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
  };
  ForEachPath([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.password << "/" << c.salt << "/" << c.iterations);
      const Bytes password = ToBytes(c.password);
      const Bytes salt = ToBytes(c.salt);
      const std::string expected = c.key;
      const std::string key = Hex(pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                                     salt.size(), c.iterations));
      EXPECT_EQ(key.substr(0, expected.size()), expected);
    }
  });
}

TEST(Pbkdf2Test, CountsBelowOneActAsOne) {
  const Bytes password = ToBytes("password");
  const Bytes salt = ToBytes("salt");
  static const std::int64_t kCounts[] = {0, -1, INT64_MIN};
  ForEachPath([&] {
    for (std::int64_t count : kCounts) {
      SCOPED_TRACE(count);
      EXPECT_EQ(Hex(pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(), salt.size(),
                                       count)),
                "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    }
  });
}

TEST(Pbkdf2Test, MatchesOpenSslForRandomInputs) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(8018);
  ForEachPath([&] {
    for (int round = 0; round < 60; ++round) {
      // Passwords and salts from empty to past one block; small counts.
      const Bytes password = RandomBytes(random, random() % 150);
      const Bytes salt = RandomBytes(random, random() % 150);
      const int iterations = 1 + static_cast<int>(random() % 40);
      SCOPED_TRACE(testing::Message() << "password " << password.size() << ", salt " << salt.size()
                                      << ", c " << iterations);
      ASSERT_EQ(Hex(pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(), salt.size(),
                                       iterations)),
                OpenSslPbkdf2(password, salt, iterations));
    }
  });
}

// ---------------------------------------------------------------------------
// constant_time_compare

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
