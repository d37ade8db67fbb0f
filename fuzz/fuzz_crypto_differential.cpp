// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 against OpenSSL, on every
// compression path this machine has, with the message also fed in pieces.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "engines/sha256/sha256_context.h"
#include "engines/sha256/sha256_internal.h"
#include "fuzz_check.h"
#include "support/sha256_forced_path.h"

namespace crypto = brevimo::crypto;
using crypto::internal::ScopedSha256Path;
using crypto::internal::Sha256Path;

namespace {

const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Compares the 32 bytes of our digest; |theirs| must hold at least that many.
bool Equal(const crypto::Sha256Digest& ours, const unsigned char* theirs) {
  return std::memcmp(ours.data(), theirs, ours.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(200);
  const std::string salt = input.ConsumeRandomLengthString(100);
  // PBKDF2 costs one HMAC per iteration, so a range of 1 to 8 keeps each input fast.
  const int iterations = input.ConsumeIntegralInRange<int>(1, 8);
  const std::size_t split = input.ConsumeIntegral<std::size_t>();
  // The message takes every byte left, so it must be consumed last.
  const std::string message = input.ConsumeRemainingBytesAsString();

  // OpenSSL's results are computed once, outside any forced path, and serve as the reference for
  // every path.
  unsigned char sha[SHA256_DIGEST_LENGTH];
  SHA256(Bytes(message), message.size(), sha);
  unsigned char mac[SHA256_DIGEST_LENGTH];
  unsigned int mac_length = 0;
  FUZZ_CHECK(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(message),
                  message.size(), mac, &mac_length) != nullptr);
  unsigned char derived[SHA256_DIGEST_LENGTH];
  FUZZ_CHECK(PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), Bytes(salt),
                               static_cast<int>(salt.size()), iterations, EVP_sha256(),
                               sizeof(derived), derived) == 1);

  for (const Sha256Path path : crypto::internal::Sha256AvailablePaths()) {
    // The forced path lasts only for this iteration's scope.
    const ScopedSha256Path forced(path);
    // Without this check, a path that failed to take effect would quietly test the default path in
    // its place.
    FUZZ_CHECK(forced.forced());
    FUZZ_CHECK(Equal(crypto::sha256_bytes(Bytes(message), message.size()), sha));
    FUZZ_CHECK(Equal(
        crypto::hmac_sha256_bytes(Bytes(key), key.size(), Bytes(message), message.size()), mac));
    FUZZ_CHECK(Equal(
        crypto::pbkdf2_hmac_sha256(Bytes(key), key.size(), Bytes(salt), salt.size(), iterations),
        derived));

    // In two pieces, split anywhere.
    const std::size_t cut = message.empty() ? 0 : split % (message.size() + 1);
    crypto::internal::Sha256Context context;
    // The cut ranges over 0 to size inclusive, so either piece may be empty; a 10-byte message
    // with split 23 gives 23 % 11 = 1, a 1-byte piece then a 9-byte one.
    context.Update(Bytes(message), cut);
    context.Update(Bytes(message) + cut, message.size() - cut);
    crypto::Sha256Digest pieces;
    context.Finish(pieces.data());
    FUZZ_CHECK(Equal(pieces, sha));
  }
  return 0;
}
