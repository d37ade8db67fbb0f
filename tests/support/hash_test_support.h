// What the hash tests share: byte strings, hex text, replayable random input,
// and running a check once on every SHA-256 compression path this machine
// offers.
#ifndef BREVIMO_TESTS_SUPPORT_HASH_TEST_SUPPORT_H_
#define BREVIMO_TESTS_SUPPORT_HASH_TEST_SUPPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/common/hex.h"
#include "engines/sha256/sha256_internal.h"
#include "support/openssl_reference.h"  // Bytes
#include "support/sha256_forced_path.h"

namespace brevimo_test {

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string Hex(const std::uint8_t* data, std::size_t length) {
  return brevimo::to_hex(data, length);
}

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  return brevimo::to_hex(bytes.data(), bytes.size());
}

// RandomBytes returns |length| bytes from a generator seeded per test, so a
// failure can be replayed.
inline Bytes RandomBytes(std::mt19937& random, std::size_t length) {
  Bytes bytes(length);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// ForEachPath runs |check| once with each compression path available here
// forced, naming the path in any failure.
template <typename Check>
void ForEachPath(Check check) {
  namespace internal = brevimo::crypto::internal;
  for (internal::Sha256Path path : internal::Sha256AvailablePaths()) {
    internal::ScopedSha256Path scoped(path);
    ASSERT_TRUE(scoped.forced());
    SCOPED_TRACE(internal::Sha256PathName(path));
    check();
  }
}

}  // namespace brevimo_test

#endif  // BREVIMO_TESTS_SUPPORT_HASH_TEST_SUPPORT_H_
