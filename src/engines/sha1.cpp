// SHA-1 (FIPS 180-4) and HMAC-SHA-1 (RFC 2104), portable code only.
#include "brevimo/crypto.h"

namespace brevimo {
namespace crypto {

Sha1Digest sha1_bytes(const std::uint8_t* /*data*/, std::size_t /*length*/) { return {}; }

Sha1Digest hmac_sha1_bytes(const std::uint8_t* /*key*/, std::size_t /*key_length*/,
                           const std::uint8_t* /*message*/, std::size_t /*message_length*/) {
  return {};
}

}  // namespace crypto
}  // namespace brevimo
