// The incremental SHA-256 and HMAC-SHA-256 classes against the one-shot
// functions (themselves checked against the published vectors and OpenSSL in
// hash_test), every case through every compression path this machine offers.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "engines/common/hex.h"
#include "engines/sha256/sha256_internal.h"
#include "support/hash_test_support.h"

namespace {

using brevimo_test::Bytes;
using brevimo_test::ForEachPath;
using brevimo_test::Hex;
using brevimo_test::RandomBytes;
using brevimo_test::ToBytes;

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;

// Fed in three pieces cut at |first| and |second|, hashing gives the same
// digest as the one-shot functions, for every pair of cut points. The
// lengths straddle the padding limit (55/56) and the block edges.
TEST(Sha256StreamTest, EveryTwoCutsMatchOneShot) {
  static const std::size_t kLengths[] = {0, 1, 55, 56, 63, 64, 65, 127, 128, 129, 200};
  std::mt19937 random(256);
  ForEachPath([&] {
    for (std::size_t length : kLengths) {
      SCOPED_TRACE(length);
      const Bytes message = RandomBytes(random, length);
      const Bytes key = RandomBytes(random, length % 100);  // also 0, 55, 56, 63 and 64
      const crypto::Sha256Digest hash = crypto::sha256_bytes(message.data(), message.size());
      const crypto::Sha256Digest mac =
          crypto::hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size());
      for (std::size_t first = 0; first <= length; ++first) {
        for (std::size_t second = first; second <= length; ++second) {
          crypto::Sha256 sha;
          crypto::HmacSha256 hmac(key.data(), key.size());
          for (auto [from, to] : {std::pair{std::size_t{0}, first}, std::pair{first, second},
                                  std::pair{second, length}}) {
            sha.update(message.data() + from, to - from);
            hmac.update(message.data() + from, to - from);
          }
          ASSERT_EQ(sha.finish(), hash) << "cuts at " << first << ", " << second;
          ASSERT_EQ(hmac.finish(), mac) << "cuts at " << first << ", " << second;
        }
      }
    }
  });
}

TEST(Sha256StreamTest, EmptyUpdatesAndNullPointers) {
  ForEachPath([&] {
    crypto::Sha256 sha;
    sha.update(nullptr, 0);
    EXPECT_EQ(Hex(sha.finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // RFC 4231 test case 2, with empty pieces around the message.
    const Bytes key = ToBytes("Jefe");
    const Bytes message = ToBytes("what do ya want for nothing?");
    crypto::HmacSha256 hmac(key.data(), key.size());
    hmac.update(nullptr, 0);
    hmac.update(message.data(), message.size());
    hmac.update(nullptr, 0);
    EXPECT_EQ(Hex(hmac.finish()),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An empty key and an empty message.
    crypto::HmacSha256 empty(nullptr, 0);
    EXPECT_EQ(empty.finish(), crypto::hmac_sha256_bytes(nullptr, 0, nullptr, 0));
  });
}

TEST(Sha256StreamTest, CopiesContinueIndependently) {
  // A copy taken mid-message, or of a keyed HMAC, carries the state so far
  // and then goes its own way; assignment does the same.
  const Bytes prefix = ToBytes(std::string(100, 'p'));
  const Bytes tail_a = ToBytes("first tail");
  const Bytes tail_b = ToBytes("second, longer tail that crosses into another block..........");
  auto concat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Bytes key(131, 0xaa);  // longer than a block: hashed first
  ForEachPath([&] {
    crypto::Sha256 a;
    a.update(prefix.data(), prefix.size());
    crypto::Sha256 b(a);
    crypto::Sha256 c;
    c = a;
    a.update(tail_a.data(), tail_a.size());
    b.update(tail_b.data(), tail_b.size());
    const Bytes whole_a = concat(prefix, tail_a);
    const Bytes whole_b = concat(prefix, tail_b);
    EXPECT_EQ(a.finish(), crypto::sha256_bytes(whole_a.data(), whole_a.size()));
    EXPECT_EQ(b.finish(), crypto::sha256_bytes(whole_b.data(), whole_b.size()));
    EXPECT_EQ(c.finish(), crypto::sha256_bytes(prefix.data(), prefix.size()));

    const crypto::HmacSha256 keyed(key.data(), key.size());
    crypto::HmacSha256 mac_a(keyed);
    crypto::HmacSha256 mac_b(nullptr, 0);
    mac_b = keyed;
    mac_a.update(tail_a.data(), tail_a.size());
    mac_b.update(tail_b.data(), tail_b.size());
    EXPECT_EQ(mac_a.finish(),
              crypto::hmac_sha256_bytes(key.data(), key.size(), tail_a.data(), tail_a.size()));
    EXPECT_EQ(mac_b.finish(),
              crypto::hmac_sha256_bytes(key.data(), key.size(), tail_b.data(), tail_b.size()));
  });
}

TEST(Sha256StreamTest, MillionAInUnevenPieces) {
  // FIPS 180-4 examples: one million 'a', fed in pieces of 1 to 1000 bytes.
  const Bytes million(1000000, 'a');
  std::mt19937 random(1000000);
  ForEachPath([&] {
    crypto::Sha256 sha;
    for (std::size_t done = 0; done < million.size();) {
      const std::size_t piece = std::min<std::size_t>(1 + random() % 1000, million.size() - done);
      sha.update(million.data() + done, piece);
      done += piece;
    }
    EXPECT_EQ(Hex(sha.finish()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  });
}

}  // namespace
