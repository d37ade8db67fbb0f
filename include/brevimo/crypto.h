// Byte-level hash primitives of the Brevimo engines: SHA-256 (FIPS 180-4),
// HMAC-SHA-256 (RFC 2104) and PBKDF2-HMAC-SHA-256 (RFC 8018).
//
// All functions are pure, allocate nothing on the heap and may run on any
// number of threads at once. A null pointer is accepted wherever its length
// is zero.
#ifndef BREVIMO_CRYPTO_H_
#define BREVIMO_CRYPTO_H_

#include <array>
#include <cstddef>
#include <cstdint>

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

}  // namespace crypto
}  // namespace brevimo

#endif  // BREVIMO_CRYPTO_H_
