// Salted PBKDF2-HMAC-SHA-256 password hashes,
// "$pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", and the plain hex
// SHA-256 form.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/common/decimal.h"
#include "engines/common/hex.h"
#include "engines/common/os_random.h"
#include "engines/common/text_fields.h"

namespace brevimo {
namespace {

constexpr char kSchemePrefix[] = "$pbkdf2-sha256$";
constexpr std::size_t kStoredFields = 5;
constexpr std::uint64_t kSaltBytes = 32;
constexpr std::size_t kHexDigestLength = 2 * crypto::kSha256DigestSize;

// StoredPassword is a stored text as verify_password reads it: the one
// reading that verifying and inspecting share.
struct StoredPassword {
  StoredPasswordForm form;  // well formed, or why not, and the count
  bool salted = false;      // the PBKDF2 form, else the plain SHA-256 form
  std::string salt;         // the salt field, decoded leniently when used
  std::string hash;         // the hash field: 64 lower-case hex digits
};

// ParseStoredPassword reads |stored| without any hashing. The iteration
// count is read as strtol reads it, within 32 bits: leading white space and
// a sign accepted, the rest of the field after the digits ignored. Counts
// below 1 are kept as written; the derivation spends them as 1.
StoredPassword ParseStoredPassword(const std::string& stored) {
  StoredPassword parsed;
  StoredPasswordForm& form = parsed.form;
  if (stored.compare(0, sizeof(kSchemePrefix) - 1, kSchemePrefix) != 0) {
    // Any other text is the plain form, or nothing a password matches.
    form.well_formed = IsLowerHex(stored, kHexDigestLength);
    if (!form.well_formed) {
      form.problem =
          "not a stored password: expected \"$pbkdf2-sha256$<iterations>$<salt>$<hash>\" or "
          "64 lower-case hexadecimal characters";
    }
    return parsed;
  }

  // "", "pbkdf2-sha256", iterations, salt, hash; a trailing "$" is harmless.
  std::vector<std::string> fields = SplitFields(stored, '$');
  if (fields.size() != kStoredFields) {
    form.problem =
        "expected 5 fields separated by '$' (\"$pbkdf2-sha256$<iterations>$<salt>$"
        "<hash>\"), found " +
        std::to_string(fields.size());
    return parsed;
  }
  const std::optional<std::int64_t> iterations =
      ParseLeadingDecimal(fields[2], std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
  if (!iterations) {
    form.problem = "the iteration count is not a whole number within 32 bits";
    return parsed;
  }
  // A derived key is always 64 lower-case hex digits: no other hash field
  // can ever match, whatever the password.
  if (!IsLowerHex(fields[4], kHexDigestLength)) {
    form.problem = "the hash is not 64 lower-case hexadecimal characters";
    return parsed;
  }
  form.well_formed = true;
  form.iterations = *iterations;
  parsed.salted = true;
  parsed.salt = std::move(fields[3]);
  parsed.hash = std::move(fields[4]);
  return parsed;
}

// DeriveKeyHex is the derivation shared by hashing and verifying, in hex.
// Counts below 1 act as 1.
std::string DeriveKeyHex(const std::string& password, const std::vector<std::uint8_t>& salt,
                         std::int64_t iterations) {
  crypto::Sha256Digest key =
      crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                 password.size(), salt.data(), salt.size(), iterations);
  std::string hex = to_hex(key.data(), key.size());
  crypto::secure_wipe(key.data(), key.size());
  return hex;
}

}  // namespace

std::string SecureAuthEngine::generate_salt(std::uint64_t length) {
  if (length > kMaxSaltBytes) return "";
  std::uint8_t bytes[kMaxSaltBytes];
  const auto count = static_cast<std::size_t>(length);
  // The one random source of the engines. A source that fails raises what
  // a random device that cannot be read raises: a salt is never weak.
  if (!internal::FillWithOsRandom(bytes, count)) {
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            "the operating system's random source failed");
  }
  return to_hex(bytes, count);
}

std::string SecureAuthEngine::hash_password(const std::string& password, std::int32_t iterations) {
  // The count is the caller's work factor, written as given even below 1.
  const std::string salt_hex = generate_salt(kSaltBytes);
  return kSchemePrefix + std::to_string(iterations) + "$" + salt_hex + "$" +
         DeriveKeyHex(password, from_hex(salt_hex), iterations);
}

bool SecureAuthEngine::verify_password(const std::string& password, const std::string& stored) {
  const StoredPassword parsed = ParseStoredPassword(stored);
  if (!parsed.form.well_formed) return false;
  if (!parsed.salted) return constant_time_compare(sha256(password), stored);
  // The salt is decoded leniently and used whatever its length.
  std::string derived = DeriveKeyHex(password, from_hex(parsed.salt), parsed.form.iterations);
  const bool match = constant_time_compare(derived, parsed.hash);
  crypto::secure_wipe(derived.data(), derived.size());
  return match;
}

StoredPasswordForm SecureAuthEngine::inspect_stored_password(const std::string& stored) {
  return ParseStoredPassword(stored).form;
}

}  // namespace brevimo
