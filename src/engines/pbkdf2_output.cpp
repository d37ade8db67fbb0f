// PBKDF2-HMAC-SHA-256 (RFC 8018, section 5.2) with any output length.
#include "brevimo/crypto.h"

namespace brevimo {
namespace crypto {

bool pbkdf2_hmac_sha256(const std::uint8_t* /*password*/, std::size_t /*password_length*/,
                        const std::uint8_t* /*salt*/, std::size_t /*salt_length*/,
                        std::uint32_t /*iterations*/, std::uint8_t* /*out*/,
                        std::size_t /*out_length*/) {
  return false;
}

}  // namespace crypto
}  // namespace brevimo
