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
#include "common/hex.h"
#include "common/text_fields.h"  // SplitFields

namespace brevimo {
namespace {

constexpr char kSchemePrefix[] = "$pbkdf2-sha256$";
constexpr std::size_t kStoredFields = 5;
constexpr std::uint64_t kSaltBytes = 32;

// DeriveKeyHex is the derivation shared by hashing and verifying, in hex.
std::string DeriveKeyHex(const std::string& password, const std::vector<std::uint8_t>& salt,
                         std::int64_t iterations) {
  crypto::Sha256Digest key =
      crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                 password.size(), salt.data(), salt.size(), iterations);
  std::string hex = to_hex(key.data(), key.size());
  crypto::secure_wipe(key.data(), key.size());
  return hex;
}

// ParseIterations reads a stored iteration count: decimal digits only, from
// 1 to kMaxPasswordIterations, as hash_password writes them. Any sign, blank
// or trailing text is refused, so that one text has one reading.
std::optional<std::int64_t> ParseIterations(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > SecureAuthEngine::kMaxPasswordIterations)
      return std::nullopt;  // stops long before any overflow
  }
  if (value < 1) return std::nullopt;
  return value;
}

}  // namespace

std::string SecureAuthEngine::generate_salt(std::uint64_t length) {
  if (length > kMaxSaltBytes) return "";
  // A new random device on every call. Each draw is a whole 32-bit word and
  // gives four bytes, so a salt costs a quarter as many device calls as it
  // has bytes.
  using Word = std::random_device::result_type;
  static_assert(std::numeric_limits<Word>::digits >= 32, "the device must draw 32-bit words");
  std::random_device device;
  std::uint8_t bytes[kMaxSaltBytes];
  const auto count = static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < count; i += 4) {
    const Word word = device();
    for (std::size_t j = 0; j < 4 && i + j < count; ++j) {
      bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
  }
  return to_hex(bytes, count);
}

std::string SecureAuthEngine::hash_password(const std::string& password, std::int32_t iterations) {
  if (iterations > kMaxPasswordIterations) return "";
  if (iterations < 1) iterations = 1;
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

  const std::optional<std::int64_t> iterations = ParseIterations(fields[2]);
  if (!iterations) return false;

  // The salt is decoded leniently and used whatever its length.
  std::string derived = DeriveKeyHex(password, from_hex(fields[3]), *iterations);
  const bool match = constant_time_compare(derived, fields[4]);
  crypto::secure_wipe(derived.data(), derived.size());
  return match;
}

StoredPasswordForm SecureAuthEngine::inspect_stored_password(const std::string& stored) {
  constexpr std::size_t kHexDigestLength = 2 * crypto::kSha256DigestSize;
  StoredPasswordForm form;
  if (stored.compare(0, sizeof(kSchemePrefix) - 1, kSchemePrefix) != 0) {
    form.well_formed = IsLowerHex(stored, kHexDigestLength);
    if (!form.well_formed) {
      form.problem =
          "not a stored password: expected \"$pbkdf2-sha256$<iterations>$<salt>$<hash>\" or "
          "64 lower-case hexadecimal characters";
    }
    return form;
  }
  const std::vector<std::string> fields = SplitFields(stored, '$');
  if (fields.size() != kStoredFields) {
    form.problem =
        "expected 5 fields separated by '$' (\"$pbkdf2-sha256$<iterations>$<salt>$"
        "<hash>\"), found " +
        std::to_string(fields.size());
    return form;
  }
  const std::optional<std::int64_t> iterations = ParseIterations(fields[2]);
  if (!iterations) {
    const std::string limit = std::to_string(kMaxPasswordIterations);
    const bool digits_only =
        !fields[2].empty() && fields[2].find_first_not_of("0123456789") == std::string::npos;
    form.problem = digits_only && fields[2].find_first_not_of('0') != std::string::npos
                       ? "the iteration count is above " + limit + ", the most a check spends"
                       : "the iteration count is not decimal digits from 1 to " + limit;
    return form;
  }
  if (!IsLowerHex(fields[4], kHexDigestLength)) {
    form.problem = "the hash is not 64 lower-case hexadecimal characters";
    return form;
  }
  form.well_formed = true;
  form.iterations = *iterations;
  return form;
}

}  // namespace brevimo
