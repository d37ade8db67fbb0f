// The stored forms of passwords, read, checked and made.
#include "tool/password/stored_password.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "brevimo/secure_auth_engine.h"
#include "tool/common/base64.h"
#include "tool/common/wipe.h"

namespace brevimo_tool {
namespace {

using brevimo::SecureAuthEngine;

// These prefixes tell the forms apart; the dollar form starts with '$', which makes SplitFields
// give it an empty first field.
constexpr std::string_view kDollarLabel = "$pbkdf2-sha256$";  // brevimo's and passlib's
constexpr std::string_view kDjangoLabel = "pbkdf2_sha256$";
constexpr std::size_t kHashBytes = brevimo::crypto::kSha256DigestSize;
constexpr std::size_t kHexHashLength = 2 * kHashBytes;  // 64
// Unpadded base64 of 32 bytes takes ceil(32 × 4 / 3) = 43 characters; with padding it is 44, as in
// Django's form.
constexpr std::size_t kPasslibHashLength = 43;          // 32 bytes, unpadded
constexpr std::size_t kDjangoHashLength = 44;           // 32 bytes, padded
constexpr std::size_t kPasslibSaltBytes = 16;
constexpr std::size_t kDjangoSaltLength = 22;

// The length must match exactly, and upper-case hex digits are refused.
bool IsLowerHex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

// SplitFields splits |text| at every '$'; an empty remainder after a final
// '$' is no field.
std::vector<std::string_view> SplitFields(std::string_view text) {
  // Interior empty fields are kept: "$pbkdf2-sha256$1000$s$h" gives "", "pbkdf2-sha256", "1000",
  // "s", "h" (5 fields), and "a$$b" gives "a", "", "b".
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dollar = text.find('$', start);
    if (dollar == std::string_view::npos) {
      if (start < text.size()) fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, dollar - start));
    start = dollar + 1;
  }
}

// ReadIterations reads a stored count: decimal digits only, from 1 to
// kMaxIterations, so that one text has one reading and no text from outside
// costs more. Sets |problem| when it is not.
std::optional<std::int64_t> ReadIterations(std::string_view text, std::string& problem) {
  // The check after each digit stops the loop as soon as the value passes the limit. Empty text
  // and "0" both fail the final check.
  const std::string limit = std::to_string(kMaxIterations);
  std::int64_t value = 0;
  bool digits = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    value = value * 10 + (c - '0');
    if (value > kMaxIterations) {  // long before any overflow
      problem = "the iteration count is above " + limit + ", the most a check spends";
      return std::nullopt;
    }
  }
  if (!digits || value < 1) {
    problem = "the iteration count is not decimal digits from 1 to " + limit;
    return std::nullopt;
  }
  return value;
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// RandomBytes returns |count| bytes of the operating system's random
// source, or nothing when it fails.
std::optional<std::vector<std::uint8_t>> RandomBytes(std::size_t count) {
  // Random bytes are taken from the OTP secret generator: its Base32 text is decoded back into
  // bytes, and the text is wiped.
  std::string text = brevimo::otp::generate_secret(count);
  if (text.empty()) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = brevimo::otp::base32_decode(text);
  Wipe(text);
  return bytes;
}

// DjangoSalt returns |length| random letters and digits, as Django makes
// its salts: each from a random byte below 248 (4 x 62), so that every
// character is as likely.
std::optional<std::string> DjangoSalt(std::size_t length) {
  // A byte below 248 taken modulo 62 hits each character exactly 4 times, while bytes from 248 to
  // 255 are thrown away. Each round draws 2 × length bytes (44 for a 22-character salt), so one
  // round almost always fills the salt.
  static constexpr char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string salt;
  while (salt.size() < length) {
    const std::optional<std::vector<std::uint8_t>> bytes = RandomBytes(2 * length);
    if (!bytes) return std::nullopt;
    for (const std::uint8_t byte : *bytes) {
      if (byte < 248 && salt.size() < length) salt += kCharacters[byte % 62];
    }
  }
  return salt;
}

// The password's bytes are used as they stand, with no encoding step.
brevimo::crypto::Sha256Digest Derive(const std::string& password,
                                     const std::vector<std::uint8_t>& salt,
                                     std::int64_t iterations) {
  return brevimo::crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                             password.size(), salt.data(), salt.size(), iterations);
}

}  // namespace

// Each part that can hold secret material is wiped when the object dies.
StoredPassword::~StoredPassword() {
  Wipe(text);
  Wipe(salt);
  Wipe(hash);
}

// Only these three names are read; kPlainSha256 has no name here.
std::optional<StoredForm> ParseStoredForm(std::string_view name) {
  if (name == "brevimo") return StoredForm::kEngines;
  if (name == "passlib") return StoredForm::kPasslib;
  if (name == "django") return StoredForm::kDjango;
  return std::nullopt;
}

// A text with no label must be a bare 64-character lower-case hex hash; only its text is kept, and
// its form stays the struct's default. Labelled texts are split into fields and checked by form.
std::optional<StoredPassword> ReadStoredPassword(const std::string& stored, std::string& problem) {
  StoredPassword result;
  const std::string_view text = stored;
  // compare clamps its count to the text's length, so a text shorter than a label just fails to
  // match.
  const bool dollar = text.compare(0, kDollarLabel.size(), kDollarLabel) == 0;
  const bool django = text.compare(0, kDjangoLabel.size(), kDjangoLabel) == 0;
  if (!dollar && !django) {
    if (!IsLowerHex(text, kHexHashLength)) {
      problem =
          "not a stored password: expected \"$pbkdf2-sha256$<iterations>$<salt>$<hash>\" "
          "(brevimo's or passlib's), \"pbkdf2_sha256$<iterations>$<salt>$<hash>\" (Django's) "
          "or 64 lower-case hexadecimal characters";
      return std::nullopt;
    }
    result.text = stored;
    return result;
  }

  const std::vector<std::string_view> fields = SplitFields(text);
  // The leading '$' of the dollar form adds an empty first field, so 5 fields are needed there
  // against Django's 4.
  const std::size_t expected = dollar ? 5 : 4;
  if (fields.size() != expected) {
    problem = "expected " + std::to_string(expected) + " fields separated by '$' (\"" +
              (dollar ? "$pbkdf2-sha256$" : "pbkdf2_sha256$") +
              "<iterations>$<salt>$<hash>\"), found " + std::to_string(fields.size());
    return std::nullopt;
  }
  const std::size_t first = dollar ? 2 : 1;  // the count's field
  const std::optional<std::int64_t> iterations = ReadIterations(fields[first], problem);
  if (!iterations) return std::nullopt;
  const std::string_view salt = fields[first + 1];
  const std::string_view hash = fields[first + 2];
  result.iterations = *iterations;

  std::optional<std::vector<std::uint8_t>> salt_bytes;
  std::optional<std::vector<std::uint8_t>> hash_bytes;
  if (django) {
    result.form = StoredForm::kDjango;
    if (salt.empty()) {
      problem = "the salt is empty";
      return std::nullopt;
    }
    // Django's salt stays as text, and its characters' bytes are hashed as they are.
    salt_bytes = Bytes(salt);  // Django hashes the salt's text as it stands
    // The exact length is checked before decoding, and the decoded size must then be 32 bytes.
    if (IsBase64Text(hash, kDjangoHashLength, Base64Alphabet::kStandard)) {
      hash_bytes = Base64Decode(hash, Base64Alphabet::kStandard);
    }
    if (!hash_bytes || hash_bytes->size() != kHashBytes) {
      problem = "the hash is not 44 characters of base64 (32 bytes), as Django writes it";
      return std::nullopt;
    }
  } else if (IsLowerHex(hash, kHexHashLength)) {
    // The engines' own form: they read its salt leniently, whatever it holds.
    result.form = StoredForm::kEngines;
  } else if (IsBase64Text(hash, kPasslibHashLength, Base64Alphabet::kPasslib)) {
    // Passlib's salt and hash are both decoded here, and CheckPassword later uses these bytes.
    result.form = StoredForm::kPasslib;
    salt_bytes = Base64Decode(salt, Base64Alphabet::kPasslib);
    if (!salt_bytes) {
      problem = "the salt is not passlib's base64 (letters, digits, '.' and '/')";
      return std::nullopt;
    }
    hash_bytes = Base64Decode(hash, Base64Alphabet::kPasslib);
    if (!hash_bytes) {
      problem = "the hash is not passlib's base64 of 32 bytes";
      return std::nullopt;
    }
  } else {
    problem =
        "the hash is not 64 lower-case hexadecimal characters (brevimo's form), nor 43 "
        "characters of passlib's base64 (passlib's)";
    return std::nullopt;
  }
  if (salt_bytes) result.salt = std::move(*salt_bytes);
  if (hash_bytes) result.hash = std::move(*hash_bytes);
  // The full text is kept for every form, since the engines' and plain forms are checked from it.
  result.text = stored;
  return result;
}

// The engines' and plain forms go whole to the engine's own check. The others are derived again
// from the stored salt and count, then compared in constant time, and the derived bytes are wiped.
bool CheckPassword(const std::string& password, const StoredPassword& stored) {
  if (stored.form == StoredForm::kEngines || stored.form == StoredForm::kPlainSha256) {
    return SecureAuthEngine::verify_password(password, stored.text);
  }
  brevimo::crypto::Sha256Digest derived = Derive(password, stored.salt, stored.iterations);
  // The digest is copied into strings because constant_time_compare takes strings; the copy is
  // wiped too.
  std::string ours(derived.begin(), derived.end());
  const std::string theirs(stored.hash.begin(), stored.hash.end());
  const bool match = SecureAuthEngine::constant_time_compare(ours, theirs);
  brevimo::crypto::secure_wipe(derived.data(), derived.size());
  Wipe(ours);
  return match;
}

// Returns "" when the random source fails for a passlib or Django salt.
std::string MakeStoredPassword(const std::string& password, std::int64_t iterations,
                               StoredForm form) {
  const std::string count = std::to_string(iterations);
  switch (form) {
    case StoredForm::kEngines:
    case StoredForm::kPlainSha256:
      // Both kEngines and kPlainSha256 leave the switch and are made by the engine in its own
      // form, with the count passed as 32 bits.
      break;
    case StoredForm::kPasslib: {
      const std::optional<std::vector<std::uint8_t>> salt = RandomBytes(kPasslibSaltBytes);
      if (!salt) return "";
      brevimo::crypto::Sha256Digest derived = Derive(password, *salt, iterations);
      // The hash goes through passlib's alphabet, so ReadStoredPassword reads the result back as
      // passlib's form.
      std::string text = std::string(kDollarLabel) + count + "$" +
                         Base64Encode(salt->data(), salt->size(), Base64Alphabet::kPasslib) + "$" +
                         Base64Encode(derived.data(), derived.size(), Base64Alphabet::kPasslib);
      brevimo::crypto::secure_wipe(derived.data(), derived.size());
      return text;
    }
    case StoredForm::kDjango: {
      const std::optional<std::string> salt = DjangoSalt(kDjangoSaltLength);
      if (!salt) return "";
      brevimo::crypto::Sha256Digest derived = Derive(password, Bytes(*salt), iterations);
      // The salt is written as text and was hashed as those same bytes, the way ReadStoredPassword
      // reads Django salts.
      std::string text = std::string(kDjangoLabel) + count + "$" + *salt + "$" +
                         Base64Encode(derived.data(), derived.size(), Base64Alphabet::kStandard);
      brevimo::crypto::secure_wipe(derived.data(), derived.size());
      return text;
    }
  }
  // The engines' own form, with their 32-byte salt.
  return SecureAuthEngine::hash_password(password, static_cast<std::int32_t>(iterations));
}

}  // namespace brevimo_tool
