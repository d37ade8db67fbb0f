// SecureAuthEngine: the string forms of the hash primitives and the one
// constant-time comparison used for every hash, signature and code.
#include "brevimo/secure_auth_engine.h"

#include <cstdint>

#include "brevimo/crypto.h"
#include "engines/common/constant_time.h"
#include "engines/common/hex.h"

namespace brevimo {

std::string SecureAuthEngine::sha256(const std::string& input) {
  const crypto::Sha256Digest digest =
      crypto::sha256_bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  return to_hex(digest.data(), digest.size());
}

std::string SecureAuthEngine::hmac_sha256(const std::string& key, const std::string& message) {
  const crypto::Sha256Digest mac = crypto::hmac_sha256_bytes(
      reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
      reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
  return to_hex(mac.data(), mac.size());
}

bool SecureAuthEngine::constant_time_compare(const std::string& a, const std::string& b) {
  // The lengths of hashes, signatures and codes are public; their contents
  // are not. So a length mismatch may return at once, but equal-length
  // inputs are read to the end without a data-dependent branch. Whether they
  // are equal is the answer the caller asks for: public from here on.
  return constant_time::Declassify(constant_time::TextEqualMask(a, b)) != 0;
}

}  // namespace brevimo
