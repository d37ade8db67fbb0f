// SHA-256 and HMAC-SHA-256 over many messages at once (Sha256MultiBuffer,
// sha256_many, hmac_sha256_many), the multi-buffer kernels under them, and
// PBKDF2's blocks in parallel lanes: published known answers, the
// single-stream functions and OpenSSL as references, every case through every
// compression path this machine offers and through the automatic choice.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevimo/crypto.h"
#include "engines/common/cpu_features.h"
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

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;
using crypto::Sha256MultiBuffer;

// ForEachPathAndTheAutomaticChoice runs |check| on every path forced, then
// with none forced: there the many-message API may use another path's
// kernel than one message does, and switch kernels as lanes free.
template <typename Check>
void ForEachPathAndTheAutomaticChoice(Check check) {
  ForEachPath(check);
  SCOPED_TRACE("automatic choice");
  check();
}

// PieceSizes says how a message is cut: the size of each next piece.
using PieceSizes = std::function<std::size_t(std::mt19937&)>;

// Drive hashes |messages| through |hasher| the way a worker reading files
// does: it fills every free lane with the next message, feeds each lane
// that needs data its next piece (the lanes in a random order), and runs.
// Each piece is a copy in a buffer of the lane's own, which is overwritten
// as soon as the lane asks for more: a lane that read a piece after that
// would give a wrong digest. Writes the digests by message to |digests|.
void DriveInto(Sha256MultiBuffer& hasher, const std::vector<Bytes>& messages, std::mt19937& random,
               const PieceSizes& piece_size, std::vector<std::string>& digests) {
  struct LaneFeed {
    std::size_t message = 0;
    std::size_t offset = 0;
    Bytes buffer;
  };
  std::vector<LaneFeed> feeds(hasher.lanes());
  digests.assign(messages.size(), "");
  std::vector<int> results_per_message(messages.size(), 0);
  auto feed_next = [&](std::size_t lane) {
    LaneFeed& feed = feeds[lane];
    const Bytes& message = messages[feed.message];
    const std::size_t take = std::min(piece_size(random), message.size() - feed.offset);
    // Scribble over the old piece first: the hasher must no longer read it.
    std::fill(feed.buffer.begin(), feed.buffer.end(), 0xA5);
    feed.buffer.assign(message.begin() + static_cast<std::ptrdiff_t>(feed.offset),
                       message.begin() + static_cast<std::ptrdiff_t>(feed.offset + take));
    feed.offset += take;
    ASSERT_TRUE(hasher.feed(lane, feed.buffer.empty() ? nullptr : feed.buffer.data(),
                            feed.buffer.size(), feed.offset == message.size()));
  };
  Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
  std::size_t next = 0;
  for (int guard = 0; next < messages.size() || !hasher.idle(); ++guard) {
    ASSERT_LT(guard, 1000000) << "the hasher makes no progress";
    for (; next < messages.size(); ++next) {
      const std::optional<std::size_t> lane = hasher.start(next);
      if (!lane) break;
      ASSERT_LT(*lane, hasher.lanes());
      feeds[*lane].message = next;
      feeds[*lane].offset = 0;
      feed_next(*lane);
    }
    std::vector<std::size_t> order(hasher.lanes());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (const std::size_t lane : order) {
      if (hasher.needs_data(lane)) feed_next(lane);
    }
    const std::size_t finished = hasher.run(done);
    ASSERT_LE(finished, hasher.lanes());
    for (std::size_t i = 0; i < finished; ++i) {
      ASSERT_LT(done[i].tag, messages.size());
      ++results_per_message[done[i].tag];
      digests[done[i].tag] = Hex(done[i].digest);
    }
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(results_per_message[i], 1) << "message " << i;
  }
}

std::vector<std::string> Drive(Sha256MultiBuffer& hasher, const std::vector<Bytes>& messages,
                               std::mt19937& random, const PieceSizes& piece_size) {
  std::vector<std::string> digests;
  DriveInto(hasher, messages, random, piece_size, digests);
  return digests;
}

std::string Sha256Hex(const Bytes& message) {
  return Hex(crypto::sha256_bytes(message.data(), message.size()));
}

std::string HmacHex(const Bytes& key, const Bytes& message) {
  return Hex(crypto::hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size()));
}

// ManyDigests and ManyMacs call the one-call functions.
std::vector<std::string> ManyDigests(const std::vector<Bytes>& messages) {
  std::vector<const std::uint8_t*> pointers;
  std::vector<std::size_t> lengths;
  for (const Bytes& message : messages) {
    pointers.push_back(message.empty() ? nullptr : message.data());
    lengths.push_back(message.size());
  }
  std::vector<crypto::Sha256Digest> digests(messages.size());
  crypto::sha256_many(pointers.data(), lengths.data(), messages.size(), digests.data());
  std::vector<std::string> hex;
  for (const auto& digest : digests) hex.push_back(Hex(digest));
  return hex;
}

std::vector<std::string> ManyMacs(const Bytes& key, const std::vector<Bytes>& messages) {
  std::vector<const std::uint8_t*> pointers;
  std::vector<std::size_t> lengths;
  for (const Bytes& message : messages) {
    pointers.push_back(message.data());
    lengths.push_back(message.size());
  }
  std::vector<crypto::Sha256Digest> macs(messages.size());
  crypto::hmac_sha256_many(key.data(), key.size(), pointers.data(), lengths.data(), messages.size(),
                           macs.data());
  std::vector<std::string> hex;
  for (const auto& mac : macs) hex.push_back(Hex(mac));
  return hex;
}

// Piece sizes: anything from empty to a few blocks, whole blocks, or the
// whole message at once.
std::size_t AnyPiece(std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      return random() % 8;
    case 1:
      return 64 * (random() % 4);
    case 2:
      return random() % 300;
    default:
      return SIZE_MAX;
  }
}

// Random messages from empty to past five blocks, and two long ones.
std::vector<Bytes> MixedMessages(std::mt19937& random, std::size_t count) {
  std::vector<Bytes> messages;
  for (std::size_t i = 0; i < count; ++i) messages.push_back(RandomBytes(random, random() % 330));
  messages.push_back(RandomBytes(random, 10007));
  messages.push_back(RandomBytes(random, 70000));
  std::shuffle(messages.begin(), messages.end(), random);
  return messages;
}

// ---------------------------------------------------------------------------
// SHA-256

TEST(Sha256ManyTest, Fips180ExamplesInEveryLane) {
  // FIPS 180-4 examples (NIST CSRC "SHA256.pdf", "SHA2_Additional.pdf"),
  // each three times, so that every lane takes several messages in turn.
  static const struct {
    std::string message;
    const char* digest;
  } kCases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  std::vector<Bytes> messages;
  std::vector<std::string> expected;
  for (int copy = 0; copy < 3; ++copy) {
    for (const auto& c : kCases) {
      messages.push_back(ToBytes(c.message));
      expected.push_back(c.digest);
    }
  }
  std::mt19937 random(1804);
  ForEachPathAndTheAutomaticChoice([&] {
    EXPECT_EQ(ManyDigests(messages), expected);
    Sha256MultiBuffer hasher;
    EXPECT_EQ(Drive(hasher, messages, random, AnyPiece), expected);
  });
}

TEST(Sha256ManyTest, MatchesOneMessageAtATimeWhateverThePieces) {
  std::mt19937 random(64);
  const std::vector<Bytes> messages = MixedMessages(random, 60);
  std::vector<std::string> expected;
  for (const Bytes& message : messages) expected.push_back(Sha256Hex(message));
  static const struct {
    const char* name;
    PieceSizes piece_size;
  } kCuts[] = {
      {"any pieces", AnyPiece},
      {"byte by byte", [](std::mt19937&) { return std::size_t{1}; }},
      {"64 KiB pieces", [](std::mt19937&) { return std::size_t{65536}; }},
      {"100-byte pieces", [](std::mt19937&) { return std::size_t{100}; }},
  };
  ForEachPathAndTheAutomaticChoice([&] {
    for (const auto& cut : kCuts) {
      SCOPED_TRACE(cut.name);
      Sha256MultiBuffer hasher;
      const std::vector<std::string> digests = Drive(hasher, messages, random, cut.piece_size);
      for (std::size_t i = 0; i < messages.size(); ++i) {
        ASSERT_EQ(digests[i], expected[i]) << "message " << i << ", " << messages[i].size() << " B";
      }
    }
    EXPECT_EQ(ManyDigests(messages), expected);
  });
}

TEST(Sha256ManyTest, MatchesOpenSsl) {
  SKIP_WITHOUT_OPENSSL();
  std::mt19937 random(300);
  std::vector<Bytes> messages;
  for (std::size_t length = 0; length <= 300; ++length) {
    messages.push_back(RandomBytes(random, length));
  }
  std::vector<std::string> expected;
  for (const Bytes& message : messages) expected.push_back(brevimo_test::OpenSslSha256Hex(message));
  ForEachPathAndTheAutomaticChoice([&] { EXPECT_EQ(ManyDigests(messages), expected); });
}

// ---------------------------------------------------------------------------
// HMAC-SHA-256

TEST(HmacSha256ManyTest, Rfc4231TestCases) {
  // RFC 4231, section 4 (test case 5, truncated there, is left out). Each
  // case's message goes in among others under the same key, which must
  // match the one-message MAC.
  static const struct {
    Bytes key;
    std::string message;
    const char* mac;
  } kCases[] = {
      {Bytes(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {ToBytes("Jefe"), "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Bytes(20, 0xaa), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
        0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19},
       std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Bytes(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than "
       "block-size data. The key needs to be hashed before being used by the "
       "HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  std::mt19937 random(4231);
  ForEachPathAndTheAutomaticChoice([&] {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.mac);
      std::vector<Bytes> messages = {ToBytes(c.message)};
      for (int i = 0; i < 20; ++i) messages.push_back(RandomBytes(random, random() % 200));
      const std::vector<std::string> macs = ManyMacs(c.key, messages);
      EXPECT_EQ(macs[0], c.mac);
      for (std::size_t i = 1; i < messages.size(); ++i) {
        EXPECT_EQ(macs[i], HmacHex(c.key, messages[i])) << i;
      }
    }
  });
}

TEST(HmacSha256ManyTest, MatchesOneMessageAtATimeForKeysAcrossTheBlockSize) {
  std::mt19937 random(2104);
  const std::vector<Bytes> messages = MixedMessages(random, 40);
  static const std::size_t kKeyLengths[] = {0, 1, 32, 63, 64, 65, 200};
  ForEachPathAndTheAutomaticChoice([&] {
    for (const std::size_t key_length : kKeyLengths) {
      SCOPED_TRACE(testing::Message() << "key " << key_length << " B");
      const Bytes key = RandomBytes(random, key_length);
      Sha256MultiBuffer hasher(key.empty() ? nullptr : key.data(), key.size());
      const std::vector<std::string> macs = Drive(hasher, messages, random, AnyPiece);
      for (std::size_t i = 0; i < messages.size(); ++i) {
        ASSERT_EQ(macs[i], HmacHex(key, messages[i])) << "message " << i;
      }
      if (brevimo_test::OpenSslAvailable()) {
        EXPECT_EQ(macs[0], brevimo_test::OpenSslHmacSha256Hex(key, messages[0]));
      }
    }
  });
}

// ---------------------------------------------------------------------------
// The job manager's rules

TEST(Sha256MultiBufferTest, LanesAreHandedOutUntilNoneIsFreeAndFreedByResults) {
  ForEachPath([&] {
    Sha256MultiBuffer hasher;
    ASSERT_GE(hasher.lanes(), 1u);
    ASSERT_LE(hasher.lanes(), Sha256MultiBuffer::kMaxLanes);
    EXPECT_EQ(hasher.lanes(), internal::Sha256ActiveMultiKernel().lanes);
    EXPECT_TRUE(hasher.idle());
    std::vector<std::size_t> lanes;
    for (std::size_t i = 0; i < hasher.lanes(); ++i) {
      const std::optional<std::size_t> lane = hasher.start(100 + i);
      ASSERT_TRUE(lane.has_value());
      EXPECT_TRUE(hasher.needs_data(*lane));
      lanes.push_back(*lane);
    }
    std::sort(lanes.begin(), lanes.end());
    EXPECT_EQ(std::unique(lanes.begin(), lanes.end()), lanes.end()) << "a lane handed out twice";
    EXPECT_FALSE(hasher.start(999).has_value());
    EXPECT_FALSE(hasher.idle());

    // Every lane a message of its own length; all end in one run.
    std::mt19937 random(7);
    const Bytes data = RandomBytes(random, 1000);
    for (std::size_t lane = 0; lane < hasher.lanes(); ++lane) {
      ASSERT_TRUE(hasher.feed(lane, data.data(), 100 + lane, true));
      EXPECT_FALSE(hasher.needs_data(lane));
      EXPECT_FALSE(hasher.feed(lane, data.data(), 1, true)) << "fed twice";
    }
    Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
    std::map<std::uint64_t, std::string> by_tag;
    while (!hasher.idle()) {
      const std::size_t finished = hasher.run(done);
      ASSERT_GT(finished, 0u);
      for (std::size_t i = 0; i < finished; ++i) by_tag[done[i].tag] = Hex(done[i].digest);
    }
    ASSERT_EQ(by_tag.size(), hasher.lanes());
    // Which lane a message had is not its tag: the tags say which is which.
    for (std::size_t i = 0; i < hasher.lanes(); ++i) {
      const Bytes prefix(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(100 + i));
      EXPECT_EQ(by_tag[100 + i], Sha256Hex(prefix)) << i;
    }
    EXPECT_EQ(hasher.run(done), 0u) << "nothing left to hash";
    EXPECT_TRUE(hasher.start(5).has_value());
  });
}

TEST(Sha256MultiBufferTest, RefusesWhatTheLaneCannotTake) {
  Sha256MultiBuffer hasher;
  const std::uint8_t byte = 1;
  Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
  EXPECT_FALSE(hasher.feed(0, &byte, 1, true)) << "a free lane";
  EXPECT_FALSE(hasher.feed(Sha256MultiBuffer::kMaxLanes, &byte, 1, true)) << "out of range";
  EXPECT_FALSE(hasher.needs_data(Sha256MultiBuffer::kMaxLanes));
  EXPECT_FALSE(hasher.abandon(0)) << "a free lane";
  EXPECT_FALSE(hasher.abandon(Sha256MultiBuffer::kMaxLanes));
  const std::size_t lane = *hasher.start(1);
  EXPECT_FALSE(hasher.feed(lane, nullptr, 1, true)) << "null with a length";
  EXPECT_TRUE(hasher.needs_data(lane));

  // Less than a block, not the end: the lane keeps it and asks for more,
  // and a run with nothing else to hash gives nothing back.
  const Bytes first = ToBytes("hello, ");
  ASSERT_TRUE(hasher.feed(lane, first.data(), first.size(), false));
  EXPECT_EQ(hasher.run(done), 0u);
  EXPECT_TRUE(hasher.needs_data(lane));
  const Bytes second = ToBytes("world");
  ASSERT_TRUE(hasher.feed(lane, second.data(), second.size(), true));
  ASSERT_EQ(hasher.run(done), 1u);
  EXPECT_EQ(done[0].tag, 1u);
  EXPECT_EQ(Hex(done[0].digest), Sha256Hex(ToBytes("hello, world")));
  EXPECT_TRUE(hasher.idle());
}

TEST(Sha256MultiBufferTest, AnAbandonedMessageGivesNoResultAndItsLaneIsReused) {
  std::mt19937 random(99);
  const Bytes long_message = RandomBytes(random, 5000);
  const Bytes short_message = RandomBytes(random, 70);
  ForEachPath([&] {
    Sha256MultiBuffer hasher;
    const std::size_t dropped = *hasher.start(1);
    ASSERT_TRUE(hasher.feed(dropped, long_message.data(), 1000, false));
    const std::size_t kept = hasher.lanes() > 1 ? *hasher.start(2) : dropped;
    if (kept != dropped) {
      ASSERT_TRUE(hasher.feed(kept, short_message.data(), 70, true));
    }
    EXPECT_TRUE(hasher.abandon(dropped));
    EXPECT_FALSE(hasher.needs_data(dropped));
    // The freed lane starts afresh: nothing of the dropped message remains.
    const std::size_t reused = *hasher.start(3);
    ASSERT_TRUE(hasher.feed(reused, long_message.data(), long_message.size(), true));
    if (kept == dropped) {
      EXPECT_EQ(reused, dropped);
    }
    std::map<std::uint64_t, std::string> by_tag;
    Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
    while (!hasher.idle()) {
      const std::size_t finished = hasher.run(done);
      for (std::size_t i = 0; i < finished; ++i) by_tag[done[i].tag] = Hex(done[i].digest);
    }
    EXPECT_EQ(by_tag.count(1), 0u);
    EXPECT_EQ(by_tag[3], Sha256Hex(long_message));
    if (kept != dropped) {
      EXPECT_EQ(by_tag[2], Sha256Hex(short_message));
    }
  });
}

TEST(Sha256MultiBufferTest, AShortMessageDoesNotWaitForALongOne) {
  std::mt19937 random(31);
  const Bytes long_message = RandomBytes(random, 1 << 20);
  const Bytes short_message = RandomBytes(random, 100);
  ForEachPath([&] {
    Sha256MultiBuffer hasher;
    if (hasher.lanes() < 2) return;  // one lane: one message after the other
    const std::size_t long_lane = *hasher.start(1);
    ASSERT_TRUE(hasher.feed(long_lane, long_message.data(), long_message.size(), true));
    const std::size_t short_lane = *hasher.start(2);
    ASSERT_TRUE(hasher.feed(short_lane, short_message.data(), short_message.size(), true));
    Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
    ASSERT_EQ(hasher.run(done), 1u);
    EXPECT_EQ(done[0].tag, 2u);
    EXPECT_FALSE(hasher.idle());
    // The short message's lane takes the next one while the long one runs.
    EXPECT_EQ(*hasher.start(3), short_lane);
    ASSERT_TRUE(hasher.feed(short_lane, short_message.data(), short_message.size(), true));
    ASSERT_EQ(hasher.run(done), 1u);
    EXPECT_EQ(done[0].tag, 3u);
    ASSERT_EQ(hasher.run(done), 1u);
    EXPECT_EQ(done[0].tag, 1u);
    EXPECT_EQ(Hex(done[0].digest), Sha256Hex(long_message));
  });
}

// ---------------------------------------------------------------------------
// The multi-buffer kernels

// Every path's multi-buffer kernel against the portable single-stream one,
// lane by lane, with idle lanes, on random states and blocks.
TEST(Sha256MultiKernelTest, EveryPathMatchesThePortableKernelLaneByLane) {
  const internal::Sha256Kernel& portable = internal::kSha256PortableKernel;
  std::mt19937 random(1616);
  auto random_words = [&](std::uint32_t* words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint32_t>(random());
  };
  ForEachPath([&] {
    const internal::Sha256MultiKernel& kernel = internal::Sha256ActiveMultiKernel();
    for (std::size_t round = 0; round < 24; ++round) {
      const std::size_t count = round % 6;
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << count << " blocks");
      internal::Sha256LaneWords states;
      random_words(&states.word[0][0], sizeof(states) / sizeof(std::uint32_t));
      internal::Sha256LaneWords expected = states;
      std::vector<Bytes> blocks(kernel.lanes);
      const std::uint8_t* pointers[internal::kSha256MaxLanes] = {};
      for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
        // Every third round all lanes are busy; else each is idle by chance.
        if (round % 3 != 0 && random() % 3 == 0) continue;
        blocks[lane] = RandomBytes(random, 64 * count + 1);  // any alignment
        pointers[lane] = blocks[lane].data() + 1;
        std::uint32_t state[8];
        for (std::size_t j = 0; j < 8; ++j) state[j] = expected.word[j][lane];
        portable.compress_blocks(state, pointers[lane], count);
        for (std::size_t j = 0; j < 8; ++j) expected.word[j][lane] = state[j];
      }
      kernel.compress_lanes(states, pointers, count);
      for (std::size_t lane = 0; lane < internal::kSha256MaxLanes; ++lane) {
        for (std::size_t j = 0; j < 8; ++j) {
          ASSERT_EQ(states.word[j][lane], expected.word[j][lane]) << "lane " << lane;
        }
      }
    }
    for (std::size_t used = 1; used <= kernel.lanes; ++used) {
      SCOPED_TRACE(testing::Message() << used << " PBKDF2 lanes");
      internal::HmacSha256Key key;
      random_words(key.inner, 8);
      random_words(key.outer, 8);
      internal::Sha256LaneWords u;
      internal::Sha256LaneWords t;
      random_words(&u.word[0][0], sizeof(u) / sizeof(std::uint32_t));
      random_words(&t.word[0][0], sizeof(t) / sizeof(std::uint32_t));
      const internal::Sha256LaneWords u_before = u;
      const internal::Sha256LaneWords t_before = t;
      const std::uint64_t iterations = used % 4;
      kernel.pbkdf2_iterations_lanes(key, u, t, used, iterations);
      for (std::size_t lane = 0; lane < used; ++lane) {
        std::uint32_t expected_u[8];
        std::uint32_t expected_t[8];
        for (std::size_t j = 0; j < 8; ++j) {
          expected_u[j] = u_before.word[j][lane];
          expected_t[j] = t_before.word[j][lane];
        }
        portable.pbkdf2_iterations(key, expected_u, expected_t, iterations);
        for (std::size_t j = 0; j < 8; ++j) {
          ASSERT_EQ(u.word[j][lane], expected_u[j]) << "lane " << lane;
          ASSERT_EQ(t.word[j][lane], expected_t[j]) << "lane " << lane;
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// PBKDF2: the blocks of one key in parallel lanes

TEST(Pbkdf2LanesTest, EveryBlockCountMatchesOneBlockAtATime) {
  // Lengths on both sides of every block edge up to 17 blocks: more than
  // the widest kernel's lanes, so the blocks come in several groups.
  const Bytes password = ToBytes("MangoRiverDesks4815!");
  const Bytes salt = ToBytes("a salt of some length");
  constexpr std::uint32_t kIterations = 5;
  // The reference: the portable path, one block after the other.
  Bytes reference(17 * 32 + 1);
  {
    internal::ScopedSha256Path portable(internal::Sha256Path::kPortable);
    ASSERT_TRUE(portable.forced());
    ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                           salt.size(), kIterations, reference.data(),
                                           reference.size()));
  }
  if (brevimo_test::OpenSslAvailable()) {
    ASSERT_EQ(Hex(reference.data(), reference.size()),
              brevimo_test::OpenSslPbkdf2Sha256Hex(password, salt, kIterations, reference.size()));
  }
  ForEachPathAndTheAutomaticChoice([&] {
    for (std::size_t blocks = 1; blocks <= 17; ++blocks) {
      for (const std::size_t length : {32 * blocks - 1, 32 * blocks, 32 * blocks + 1}) {
        Bytes key(length);
        ASSERT_TRUE(crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                               salt.size(), kIterations, key.data(), key.size()));
        ASSERT_EQ(Hex(key.data(), length), Hex(reference.data(), length)) << length << " B";
      }
    }
  });
}

// ---------------------------------------------------------------------------
// The dispatch

// A kernel that fails its self-check drops out of the available paths, and
// every other test would then pass without it: each path that this build
// contains and this CPU reports must be there.
TEST(Sha256ManyDispatchTest, EveryPathThisBuildAndCpuOfferPassedItsSelfCheck) {
  const internal::CpuFeatures& cpu = internal::GetCpuFeatures();
  const struct {
    internal::Sha256Path path;
    bool cpu_reports;
    bool built;
  } kPaths[] = {
      {internal::Sha256Path::kX86Simd, cpu.x86_avx2_bmi2,
       internal::Sha256X86SimdKernel() != nullptr &&
           internal::Sha256X86SimdMultiKernel() != nullptr},
      {internal::Sha256Path::kX86Avx512, cpu.x86_avx512vl && cpu.x86_avx512bw,
       internal::Sha256X86Avx512Kernel() != nullptr &&
           internal::Sha256X86Avx512MultiKernel() != nullptr},
      {internal::Sha256Path::kShaExtensions, cpu.x86_sha,
       internal::Sha256ShaExtensionsKernel() != nullptr &&
           internal::Sha256ShaExtensionsMultiKernel() != nullptr},
      {internal::Sha256Path::kArmv8, cpu.arm_sha256,
       internal::Sha256Armv8Kernel() != nullptr && internal::Sha256Armv8MultiKernel() != nullptr},
  };
  const std::vector<internal::Sha256Path> available = internal::Sha256AvailablePaths();
  for (const auto& p : kPaths) {
    SCOPED_TRACE(internal::Sha256PathName(p.path));
    const bool listed = std::find(available.begin(), available.end(), p.path) != available.end();
    EXPECT_EQ(listed, p.cpu_reports && p.built);
  }
}

// How the dispatch test's child process reports its paths.
constexpr char kReportVariable[] = "BREVIMO_TEST_REPORT_SHA256_PATHS";
constexpr char kPathsLinePrefix[] = "sha256 paths in use: ";

// Run as a child process by the next test: prints the paths in use for one
// message and for many, which the child chose from its own environment.
TEST(Sha256ManyDispatchTest, ChildProcessPrintsThePathsInUse) {
  if (!brevimo_test::GetEnv(kReportVariable)) return;  // only as a child
  std::printf("%s%s %s\n", kPathsLinePrefix, internal::Sha256PathName(internal::Sha256ActivePath()),
              internal::Sha256PathName(internal::Sha256ActiveMultiPath()));
}

TEST(Sha256ManyDispatchTest, TheSettingNamesThePathOfBothAndForcingForcesBoth) {
  const std::vector<internal::Sha256Path> paths = internal::Sha256AvailablePaths();
  const std::string automatic = std::string(internal::Sha256PathName(paths.back())) + " " +
                                internal::Sha256PathName(internal::Sha256ActiveMultiPath());
  EXPECT_NE(std::find(paths.begin(), paths.end(), internal::Sha256ActiveMultiPath()), paths.end());
  RecordProperty("sha256_many_path", internal::Sha256PathName(internal::Sha256ActiveMultiPath()));
  struct Case {
    std::optional<std::string> setting;
    std::string expected;
  };
  std::vector<Case> cases = {{std::nullopt, automatic}, {"bogus", automatic}};
  for (const internal::Sha256Path path : paths) {
    const std::string name = internal::Sha256PathName(path);
    cases.push_back({name, name + " " + name});
    internal::ScopedSha256Path forced(path);
    ASSERT_TRUE(forced.forced());
    EXPECT_EQ(internal::Sha256ActiveMultiPath(), path);
    EXPECT_EQ(&internal::Sha256ActiveChainsKernel(), &internal::Sha256ActiveMultiKernel());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? '"' + *c.setting + '"' : std::string("unset"));
    brevimo_test::ProcessOptions options;
    options.env = {{"BREVIMO_SHA256_PATH", c.setting}, {kReportVariable, "1"}};
    const brevimo_test::ProcessResult child = brevimo_test::RunProcess(
        brevimo_test::TargetCommand(
            SHA256_MANY_TEST_PATH,
            {"--gtest_filter=Sha256ManyDispatchTest.ChildProcessPrintsThePathsInUse"}),
        options);
    ASSERT_EQ(child.exit_status, 0) << child.out << child.err;
    const std::size_t at = child.out.find(kPathsLinePrefix);
    ASSERT_NE(at, std::string::npos) << child.out;
    const std::size_t begin = at + std::strlen(kPathsLinePrefix);
    EXPECT_EQ(child.out.substr(begin, child.out.find_first_of("\r\n", begin) - begin), c.expected);
  }
}

}  // namespace
