// Byte-level hash primitives of the Brevimo engines: SHA-256 (FIPS 180-4),
// one-shot, incremental and for many messages at once, HMAC-SHA-256
// (RFC 2104), PBKDF2-HMAC-SHA-256 (RFC 8018), and SHA-1 and SHA-512 with
// their HMACs for the standard one-time codes.
//
// All functions are pure, allocate nothing on the heap and may run on any
// number of threads at once; an incremental object belongs to one thread at a
// time. A null pointer is accepted wherever its length is zero.
#ifndef BREVIMO_CRYPTO_H_
#define BREVIMO_CRYPTO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace brevimo {
namespace crypto {

inline constexpr std::size_t kSha256DigestSize = 32;
inline constexpr std::size_t kSha256BlockSize = 64;

using Sha256Digest = std::array<std::uint8_t, kSha256DigestSize>;

// secure_wipe overwrites |length| bytes at |data| with zeros, in a way the
// compiler may not remove even when the memory is never read again: for
// passwords, keys and pad states about to go out of scope or be freed. It is
// the one function here that writes to the caller's memory. |data| may be
// null when |length| is 0.
void secure_wipe(void* data, std::size_t length);

// fill_random writes |length| bytes from the operating system's
// cryptographic random source to |out| (getentropy, BCryptGenRandom): the
// one random source of the engines, for secrets and for names no one may
// guess. False when the source fails; |out| then holds no usable bytes.
// |out| may be null when |length| is 0.
bool fill_random(std::uint8_t* out, std::size_t length);

// sha256_bytes returns the SHA-256 digest of |length| bytes at |data|.
Sha256Digest sha256_bytes(const std::uint8_t* data, std::size_t length);

// hmac_sha256_bytes returns HMAC-SHA-256 of the message under the key. A key
// longer than the 64-byte block is hashed first; an empty key or message is
// allowed.
Sha256Digest hmac_sha256_bytes(const std::uint8_t* key, std::size_t key_length,
                               const std::uint8_t* message, std::size_t message_length);

// pbkdf2_hmac_sha256 returns the first 32-byte block (block index 1) of
// PBKDF2 with HMAC-SHA-256 as the pseudo-random function. An iteration count
// below 1 is treated as 1.
Sha256Digest pbkdf2_hmac_sha256(const std::uint8_t* password, std::size_t password_length,
                                const std::uint8_t* salt, std::size_t salt_length,
                                std::int64_t iterations);

// pbkdf2_hmac_sha256 writes the first |out_length| bytes of PBKDF2 with
// HMAC-SHA-256 (RFC 8018, section 5.2) to |out|, any length. Returns false,
// writing nothing, when |iterations| is below 1 or |out_length| is above the
// RFC's limit of (2^32 - 1) * 32 bytes. Each 32-byte block of output costs
// |iterations| HMACs.
bool pbkdf2_hmac_sha256(const std::uint8_t* password, std::size_t password_length,
                        const std::uint8_t* salt, std::size_t salt_length, std::uint32_t iterations,
                        std::uint8_t* out, std::size_t out_length);

namespace internal {
class Sha256Context;
}  // namespace internal

// Sha256 hashes a message given in pieces: update any number of times, then
// finish once. It runs as fast as sha256_bytes: whole blocks are compressed
// straight from the caller's memory with the fastest compression this CPU
// offers. An object may be copied to hash several messages that share a
// prefix.
class Sha256 {
 public:
  // Starts an empty message.
  Sha256();
  Sha256(const Sha256& other);
  Sha256& operator=(const Sha256& other);
  // The destructor wipes the hash state.
  ~Sha256();

  // update appends |length| bytes at |data|. |data| may be null when
  // |length| is 0.
  void update(const std::uint8_t* data, std::size_t length);

  // finish returns the digest of everything given to update. The object must
  // not be updated or finished again after: that gives a meaningless digest
  // (never undefined behaviour).
  Sha256Digest finish();

 private:
  friend class HmacSha256;

  // Resumes from |state|, the hash state after |bytes_so_far| bytes, a
  // multiple of 64.
  Sha256(const std::uint32_t state[8], std::uint64_t bytes_so_far);
  // finish_words is finish with the digest as eight host words H0..H7.
  void finish_words(std::uint32_t digest[8]);

  internal::Sha256Context& context();
  const internal::Sha256Context& context() const;

  // The engines' internal hasher lives here, in place: no heap, and this
  // header needs none of the private ones. sha256_stream.cpp checks that it
  // fits.
  static constexpr std::size_t kContextSize = 128;
  alignas(8) unsigned char context_[kContextSize];
};

// HmacSha256 computes HMAC-SHA-256 (RFC 2104) of a message given in pieces
// under a key given at construction: any length, a key longer than the
// 64-byte block is hashed first. The key is padded and compressed once, so a
// copy made right after construction MACs many messages under one key
// cheaply.
class HmacSha256 {
 public:
  // |key| may be null when |key_length| is 0.
  HmacSha256(const std::uint8_t* key, std::size_t key_length);
  HmacSha256(const HmacSha256& other) = default;
  HmacSha256& operator=(const HmacSha256& other) = default;
  // The destructor wipes the key-derived state.
  ~HmacSha256();

  // update appends |length| bytes of message. |data| may be null when
  // |length| is 0.
  void update(const std::uint8_t* data, std::size_t length);

  // finish returns the MAC of everything given to update. The object must
  // not be updated or finished again after.
  Sha256Digest finish();

 private:
  Sha256 inner_;            // resumed after the inner pad block
  std::uint32_t outer_[8];  // hash state after the outer pad block
};

// ---------------------------------------------------------------------------
// Many messages at once
//
// One message cannot be hashed faster than its chain of compressions, each
// waiting for the one before. Independent messages can share the CPU: as
// interleaved streams on the hash instructions (three on the x86 SHA
// extensions, two on ARMv8), or one per lane of the vector registers (8
// with AVX2, 16 with AVX-512). The engines choose the kernel in the same
// dispatch as for one message (BREVIMO_SHA256_PATH names the path for
// both); every digest is the one Sha256 or HmacSha256 gives for the same
// bytes.

// sha256_many writes the SHA-256 digest of each of |count| messages,
// messages[i] of lengths[i] bytes, to digests[i]. messages[i] may be null
// when lengths[i] is 0.
void sha256_many(const std::uint8_t* const* messages, const std::size_t* lengths, std::size_t count,
                 Sha256Digest* digests);

// hmac_sha256_many writes HMAC-SHA-256 under one key of each of |count|
// messages to macs[i], as sha256_many does for digests. |key| may be null
// when |key_length| is 0.
void hmac_sha256_many(const std::uint8_t* key, std::size_t key_length,
                      const std::uint8_t* const* messages, const std::size_t* lengths,
                      std::size_t count, Sha256Digest* macs);

// Sha256MultiBuffer hashes many messages at once, each given in pieces: a
// job manager over the lanes of the multi-buffer kernel. Each message is
// started on a free lane with a tag of the caller's choosing, fed piece by
// piece (a file read chunk by chunk), and comes back as a Result with its
// tag; its lane then takes the next message, so a short message never waits
// for a long one. The pieces are read where they are, never copied beyond a
// partial block: the caller keeps each piece unchanged until its lane asks
// for more.
//
// A worker thread owns one object and, for example, one read buffer per
// lane:
//
//   Sha256MultiBuffer hasher;
//   Sha256MultiBuffer::Result done[Sha256MultiBuffer::kMaxLanes];
//   while (files left or !hasher.idle()) {
//     while (files left) {               // fill the free lanes
//       std::optional<std::size_t> lane = hasher.start(next_file_index);
//       if (!lane) break;
//       read the file's first chunk into buffer[*lane];
//       hasher.feed(*lane, buffer[*lane], size, at_end_of_file);
//     }
//     for (each lane) if (hasher.needs_data(lane)) {
//       read that file's next chunk into buffer[lane];
//       hasher.feed(lane, buffer[lane], size, at_end_of_file);
//     }
//     std::size_t n = hasher.run(done);   // done[0..n): {tag, digest}
//   }
//
// A message that cannot be finished (a read error) is dropped with
// abandon. The object belongs to one thread at a time and allocates nothing
// on the heap; the destructor wipes every hash state and buffered byte.
class Sha256MultiBuffer {
 public:
  // The most lanes of any kernel.
  static constexpr std::size_t kMaxLanes = 16;

  // Result is the digest (or MAC) of one message and the tag it was started
  // with.
  struct Result {
    std::uint64_t tag;
    Sha256Digest digest;
  };

  // Hashes every message with SHA-256.
  Sha256MultiBuffer();
  // MACs every message with HMAC-SHA-256 (RFC 2104) under |key|, any length:
  // a key longer than the 64-byte block is hashed first. |key| may be null
  // when |key_length| is 0.
  Sha256MultiBuffer(const std::uint8_t* key, std::size_t key_length);
  Sha256MultiBuffer(const Sha256MultiBuffer&) = delete;
  Sha256MultiBuffer& operator=(const Sha256MultiBuffer&) = delete;
  ~Sha256MultiBuffer();

  // lanes returns how many messages are hashed at once, 1 to kMaxLanes: the
  // width of the kernel chosen when the object was made. Lanes are numbered
  // from 0.
  std::size_t lanes() const;

  // idle tells whether no message is started and unfinished.
  bool idle() const;

  // start begins a message tagged |tag| on a free lane and returns the lane,
  // which then needs data; nothing, changing nothing, when every lane is
  // busy.
  std::optional<std::size_t> start(std::uint64_t tag);

  // needs_data tells whether the message on |lane| waits for its next piece.
  // False for a free lane or one out of range.
  bool needs_data(std::size_t lane) const;

  // feed gives the message on |lane| its next |length| bytes at |data|
  // (any number, 0 included); |last| says they end it. The bytes are read
  // later, by run, in place: they must stay valid and unchanged until
  // needs_data(lane) is true again, or the message's Result has come back,
  // or it is abandoned. Returns false, changing nothing, when the lane does
  // not need data, or |data| is null with a |length| above 0.
  bool feed(std::size_t lane, const std::uint8_t* data, std::size_t length, bool last);

  // run hashes the pieces given, all lanes at once, until at least one
  // message ends or needs more data, or no lane has data to hash. It writes
  // the messages that ended to results[0..n) and returns n; their lanes are
  // free again. REQUIRES: |results| has room for lanes() entries.
  std::size_t run(Result* results);

  // abandon drops the message on |lane| (its pieces are no longer read) and
  // frees the lane; no Result comes back for it. Returns false when the lane
  // is free or out of range.
  bool abandon(std::size_t lane);

 private:
  friend void sha256_many(const std::uint8_t* const*, const std::size_t*, std::size_t,
                          Sha256Digest*);
  friend void hmac_sha256_many(const std::uint8_t*, std::size_t, const std::uint8_t* const*,
                               const std::size_t*, std::size_t, Sha256Digest*);

  // The engines' job manager lives here, in place (sha256_multibuffer.cpp
  // checks that it fits): no heap, and this header needs none of the
  // private ones.
  static constexpr std::size_t kContextSize = 4096;
  alignas(8) unsigned char context_[kContextSize];
};

// SHA-1 (FIPS 180-4) and HMAC-SHA-1 (RFC 2104), portable code only. SHA-1 is
// broken for collisions; it is here because RFC 4226 and RFC 6238 codes and
// the authenticator apps that make them use HMAC-SHA-1, whose security does
// not rest on collision resistance. Do not use it for anything else.
inline constexpr std::size_t kSha1DigestSize = 20;
inline constexpr std::size_t kSha1BlockSize = 64;

using Sha1Digest = std::array<std::uint8_t, kSha1DigestSize>;

// sha1_bytes returns the SHA-1 digest of |length| bytes at |data|.
Sha1Digest sha1_bytes(const std::uint8_t* data, std::size_t length);

// hmac_sha1_bytes returns HMAC-SHA-1 of the message under the key. A key
// longer than the 64-byte block is hashed first; an empty key or message is
// allowed.
Sha1Digest hmac_sha1_bytes(const std::uint8_t* key, std::size_t key_length,
                           const std::uint8_t* message, std::size_t message_length);

// SHA-512 (FIPS 180-4) and HMAC-SHA-512 (RFC 2104, RFC 4231), portable code
// only: RFC 6238 allows HMAC-SHA-512 under its codes, and several
// authenticator apps offer it. Like SHA-1 above, it MACs eight bytes per
// code, so speed does not matter here.
inline constexpr std::size_t kSha512DigestSize = 64;
inline constexpr std::size_t kSha512BlockSize = 128;

using Sha512Digest = std::array<std::uint8_t, kSha512DigestSize>;

// sha512_bytes returns the SHA-512 digest of |length| bytes at |data|.
Sha512Digest sha512_bytes(const std::uint8_t* data, std::size_t length);

// hmac_sha512_bytes returns HMAC-SHA-512 of the message under the key. A key
// longer than the 128-byte block is hashed first; an empty key or message is
// allowed.
Sha512Digest hmac_sha512_bytes(const std::uint8_t* key, std::size_t key_length,
                               const std::uint8_t* message, std::size_t message_length);

}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_CRYPTO_H_
