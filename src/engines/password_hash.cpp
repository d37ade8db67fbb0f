// Salted PBKDF2-HMAC-SHA-256 password hashes,
// "$pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", and the plain hex
// SHA-256 form.
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/hex.h"
#include "engines/text_fields.h"

namespace brevimo {
namespace {

constexpr char kSchemePrefix[] = "$pbkdf2-sha256$";
constexpr std::size_t kStoredFields = 5;
constexpr std::uint64_t kSaltBytes = 32;

// DeriveKeyHex is the derivation shared by hashing and verifying, in hex.
std::string DeriveKeyHex(const std::string& password, const std::vector<std::uint8_t>& salt,
                         std::int64_t iterations) {
  const crypto::Sha256Digest key =
      crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                 password.size(), salt.data(), salt.size(), iterations);
  return to_hex(key.data(), key.size());
}

}  // namespace

std::string SecureAuthEngine::generate_salt(std::uint64_t length) {
  // A new random device on every call; one 32-bit draw per byte, of which
  // the low 8 bits are kept. Bytes are encoded a chunk at a time, so no size
  // is ever computed as 2 * length.
  std::random_device device;
  std::string text;
  std::uint8_t chunk[64];
  while (length > 0) {
    const std::size_t count =
        length < sizeof(chunk) ? static_cast<std::size_t>(length) : sizeof(chunk);
    for (std::size_t i = 0; i < count; ++i) {
      chunk[i] = static_cast<std::uint8_t>(device() & 0xffu);
    }
    text += to_hex(chunk, count);
    length -= count;
  }
  return text;
}

std::string SecureAuthEngine::hash_password(const std::string& password, std::int32_t iterations) {
  const std::string salt_hex = generate_salt(kSaltBytes);
  return kSchemePrefix + std::to_string(iterations) + "$" + salt_hex + "$" +
         DeriveKeyHex(password, from_hex(salt_hex), iterations);
}

bool SecureAuthEngine::verify_password(const std::string& password, const std::string& stored) {
  if (stored.compare(0, sizeof(kSchemePrefix) - 1, kSchemePrefix) != 0) {
    return constant_time_compare(sha256(password), stored);
  }

  // "", "pbkdf2-sha256", iterations, salt, hash; a trailing "$" is harmless.
  const std::vector<std::string> fields = SplitFields(stored, '$');
  if (fields.size() != kStoredFields) return false;

  // Texts made by hash_password always carry a decimal count within 32 bits;
  // any other count is a malformed stored text.
  const std::optional<std::int64_t> iterations =
      ParseDecimal(fields[2], std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max());
  if (!iterations) return false;

  // The salt is decoded leniently and used whatever its length.
  return constant_time_compare(DeriveKeyHex(password, from_hex(fields[3]), *iterations), fields[4]);
}

}  // namespace brevimo
