// SHA-256 and HMAC-SHA-256 over many messages at once, and PBKDF2 with any
// output length (its blocks in parallel lanes), against OpenSSL: on every
// compression path this machine has and on the automatic choice, with the
// messages fed in pieces of fuzzed sizes, the lanes fed in a fuzzed order,
// and some messages dropped midway.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_internal.h"
#include "fuzz_check.h"
#include "support/sha256_forced_path.h"

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;

namespace {

const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

struct Message {
  std::string bytes;
  bool dropped = false;  // abandoned after its first piece
  unsigned char expected[SHA256_DIGEST_LENGTH] = {};
};

// Drive runs every message through |hasher| a worker's way: free lanes take
// the next message, lanes that need data get their next piece (sizes and
// the order of the lanes drawn from |seed|), until all are done. Each piece
// is a copy in a buffer of the lane's own, overwritten once the lane asks
// for more, so a lane that read a piece too late gives a wrong digest.
void Drive(crypto::Sha256MultiBuffer& hasher, const std::vector<Message>& messages,
           std::uint32_t seed) {
  std::minstd_rand random(seed);
  struct Feed {
    std::size_t message = 0;
    std::size_t offset = 0;
    std::string buffer;
  };
  std::vector<Feed> feeds(hasher.lanes());
  std::vector<int> results(messages.size(), 0);
  const auto feed_next = [&](std::size_t lane) {
    Feed& feed = feeds[lane];
    const std::string& bytes = messages[feed.message].bytes;
    const std::size_t left = bytes.size() - feed.offset;
    std::size_t size = random() % 4 == 0 ? left : random() % 200;
    size = std::min(size, left);
    std::fill(feed.buffer.begin(), feed.buffer.end(), '\xA5');
    feed.buffer.assign(bytes, feed.offset, size);
    feed.offset += size;
    FUZZ_CHECK(hasher.feed(lane, feed.buffer.empty() ? nullptr : Bytes(feed.buffer),
                           feed.buffer.size(), feed.offset == bytes.size()));
  };
  crypto::Sha256MultiBuffer::Result done[crypto::Sha256MultiBuffer::kMaxLanes];
  std::size_t next = 0;
  for (std::size_t guard = 0; next < messages.size() || !hasher.idle(); ++guard) {
    FUZZ_CHECK(guard < 1000000);
    for (; next < messages.size(); ++next) {
      const std::optional<std::size_t> lane = hasher.start(next);
      if (!lane) break;
      feeds[*lane].message = next;
      feeds[*lane].offset = 0;
      feed_next(*lane);
      if (messages[next].dropped) FUZZ_CHECK(hasher.abandon(*lane));
    }
    const std::size_t start = random() % hasher.lanes();
    for (std::size_t i = 0; i < hasher.lanes(); ++i) {
      const std::size_t lane = (start + i) % hasher.lanes();
      if (hasher.needs_data(lane)) feed_next(lane);
    }
    const std::size_t finished = hasher.run(done);
    FUZZ_CHECK(finished <= hasher.lanes());
    for (std::size_t i = 0; i < finished; ++i) {
      FUZZ_CHECK(done[i].tag < messages.size());
      const Message& message = messages[done[i].tag];
      FUZZ_CHECK(!message.dropped);
      FUZZ_CHECK(std::memcmp(done[i].digest.data(), message.expected, SHA256_DIGEST_LENGTH) == 0);
      ++results[done[i].tag];
    }
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    FUZZ_CHECK(results[i] == (messages[i].dropped ? 0 : 1));
  }
}

// CheckEverything runs every check with the kernels in use now.
void CheckEverything(const std::vector<Message>& messages, const std::string* key,
                     std::uint32_t seed, const std::string& password, const std::string& salt,
                     std::uint32_t iterations, const std::vector<std::uint8_t>& derived) {
  if (key == nullptr) {
    crypto::Sha256MultiBuffer hasher;
    Drive(hasher, messages, seed);
  } else {
    crypto::Sha256MultiBuffer hasher(Bytes(*key), key->size());
    Drive(hasher, messages, seed);
  }

  // The one-call forms, with every message whole.
  std::vector<const std::uint8_t*> pointers;
  std::vector<std::size_t> lengths;
  for (const Message& message : messages) {
    pointers.push_back(Bytes(message.bytes));
    lengths.push_back(message.bytes.size());
  }
  std::vector<crypto::Sha256Digest> digests(messages.size());
  if (key == nullptr) {
    crypto::sha256_many(pointers.data(), lengths.data(), messages.size(), digests.data());
  } else {
    crypto::hmac_sha256_many(Bytes(*key), key->size(), pointers.data(), lengths.data(),
                             messages.size(), digests.data());
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    FUZZ_CHECK(std::memcmp(digests[i].data(), messages[i].expected, SHA256_DIGEST_LENGTH) == 0);
  }

  std::vector<std::uint8_t> ours(derived.size());
  FUZZ_CHECK(crypto::pbkdf2_hmac_sha256(Bytes(password), password.size(), Bytes(salt), salt.size(),
                                        iterations, ours.data(), ours.size()));
  FUZZ_CHECK(ours == derived);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool hmac = input.ConsumeBool();
  const std::string key = input.ConsumeRandomLengthString(130);
  const auto seed = input.ConsumeIntegral<std::uint32_t>();
  const std::string password = input.ConsumeRandomLengthString(80);
  const std::string salt = input.ConsumeRandomLengthString(80);
  const std::uint32_t iterations = input.ConsumeIntegralInRange<std::uint32_t>(1, 4);
  // Up to 18 blocks: more than the widest kernel's lanes.
  const std::size_t derived_length = input.ConsumeIntegralInRange<std::size_t>(1, 18 * 32 + 1);
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 40);
  std::vector<Message> messages(count);
  for (Message& message : messages) {
    message.dropped = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    // Mostly short messages, now and then a long one made of repeats.
    const std::string bytes = input.ConsumeRandomLengthString(300);
    const std::size_t repeats = input.ConsumeIntegralInRange<std::size_t>(0, 15) == 0 ? 40 : 1;
    for (std::size_t i = 0; i < repeats; ++i) message.bytes += bytes;
    if (hmac) {
      unsigned int length = 0;
      FUZZ_CHECK(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(message.bytes),
                      message.bytes.size(), message.expected, &length) != nullptr);
    } else {
      SHA256(Bytes(message.bytes), message.bytes.size(), message.expected);
    }
  }
  std::vector<std::uint8_t> derived(derived_length);
  FUZZ_CHECK(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                               static_cast<int>(salt.size()), static_cast<int>(iterations),
                               EVP_sha256(), static_cast<int>(derived.size()),
                               derived.data()) == 1);

  const std::string* mac_key = hmac ? &key : nullptr;
  CheckEverything(messages, mac_key, seed, password, salt, iterations, derived);
  for (const internal::Sha256Path path : internal::Sha256AvailablePaths()) {
    const internal::ScopedSha256Path forced(path);
    FUZZ_CHECK(forced.forced());
    CheckEverything(messages, mac_key, seed, password, salt, iterations, derived);
  }
  return 0;
}
