// Stored passwords in the three forms of PBKDF2-HMAC-SHA-256 found in the
// field, told apart by their fields' alphabets and lengths:
//   brevimo  "$pbkdf2-sha256$N$<salt hex>$<64 hex>", the engines' own;
//   passlib  "$pbkdf2-sha256$N$<salt>$<43 chars>", passlib's pbkdf2_sha256:
//            the salt's bytes and the 32-byte hash in its adapted base64;
//   django   "pbkdf2_sha256$N$<salt>$<44 chars>", Django's: the salt used
//            as its text, the hash in standard base64;
// and, for passwords stored before salted hashes, the plain unsalted
// SHA-256 of the password as 64 lower-case hexadecimal characters. Every
// count is read by the tool's rule, decimal digits from 1 to
// kMaxIterations, before anything is spent on it.
#ifndef BREVIMO_TOOL_PASSWORD_STORED_PASSWORD_H_
#define BREVIMO_TOOL_PASSWORD_STORED_PASSWORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo_tool {

// The most PBKDF2 iterations the tool makes or checks: each is one
// HMAC-SHA-256, so a stored text from outside costs at most about a second.
inline constexpr std::int64_t kMaxIterations = 10000000;

enum class StoredForm { kEngines, kPasslib, kDjango, kPlainSha256 };

// ParseStoredForm reads "brevimo", "passlib" or "django"; nothing for any
// other name (the plain form is never made).
std::optional<StoredForm> ParseStoredForm(std::string_view name);

// StoredPassword is a stored text judged, before any hashing.
struct StoredPassword {
  StoredPassword() = default;
  StoredPassword(StoredPassword&&) = default;
  StoredPassword& operator=(StoredPassword&&) = default;
  StoredPassword(const StoredPassword&) = delete;
  StoredPassword& operator=(const StoredPassword&) = delete;
  ~StoredPassword();

  StoredForm form = StoredForm::kPlainSha256;
  std::int64_t iterations = 0;     // 0 for the plain form
  std::string text;                // the stored text itself
  std::vector<std::uint8_t> salt;  // passlib's and Django's
  std::vector<std::uint8_t> hash;  // passlib's and Django's, 32 bytes
};

// ReadStoredPassword judges |stored|: one of the four forms, whose count
// is decimal digits from 1 to kMaxIterations (no sign, blank or other
// text). A trailing "$" after the hash of the two "$pbkdf2-sha256$" forms
// counts for nothing, as the engines read theirs. Nothing, with |problem|
// set to the reason, for any text that could never verify.
std::optional<StoredPassword> ReadStoredPassword(const std::string& stored, std::string& problem);

// CheckPassword tells whether |password| matches |stored|, comparing in
// constant time; the engines check their own form and the plain one.
bool CheckPassword(const std::string& password, const StoredPassword& stored);

// MakeStoredPassword returns the stored text of |password| in |form| with
// |iterations| (1 to kMaxIterations) and a fresh random salt: 32 bytes for
// brevimo's, 16 for passlib's (its default), 22 letters and digits for
// Django's (its default). "" when the random source fails.
std::string MakeStoredPassword(const std::string& password, std::int64_t iterations,
                               StoredForm form);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_PASSWORD_STORED_PASSWORD_H_
