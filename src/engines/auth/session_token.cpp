// Signed session tokens: "user:role:company:issued:expires.signature", the
// signature being HMAC-SHA-256 in hex under the session signing key.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/common/clock.h"
#include "engines/common/decimal.h"
#include "engines/common/hex.h"
#include "engines/common/settings.h"
#include "engines/common/text_fields.h"

namespace brevimo {
namespace {

constexpr std::size_t kTokenFields = 5;

// WrappingAdd adds in two's complement, wrapping modulo 2^64 instead of
// overflowing (signed overflow is undefined). A lifetime so large that the
// expiry wraps gives an expiry in the past: such a token is born expired,
// failing closed, rather than living forever.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
  const std::uint64_t sum = static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b);
  // Convert back without relying on implementation-defined narrowing.
  if (sum <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(sum);
  }
  return -static_cast<std::int64_t>(~sum) - 1;
}

// IsLowerHexSignature tells whether |text| has the shape of a signature:
// 64 lower-case hexadecimal characters, as hmac_sha256 writes them.
bool IsLowerHexSignature(const std::string& text) {
  return IsLowerHex(text, 2 * crypto::kSha256DigestSize);
}

// ReadToken takes a token apart: a full stop, 64 lower-case hexadecimal
// characters of signature after it, and five fields before it whose times
// read as strtoll reads them, within 64 bits. It gives the text the
// signature covers, the signature, and the fields in |payload| (its |valid|
// untouched); false, changing none of them, for any other shape.
bool ReadToken(const std::string& token, std::string* signed_text, std::string* signature,
               SessionPayload* payload) {
  const std::size_t dot = token.find('.');
  if (dot == std::string::npos) return false;
  // The signature is everything after the first full stop, so a field with
  // a full stop, or text appended to the signature, never verifies.
  std::string text = token.substr(0, dot);
  std::string presented = token.substr(dot + 1);
  if (!IsLowerHexSignature(presented)) return false;

  std::vector<std::string> fields = SplitFields(text, ':');
  if (fields.size() != kTokenFields) return false;
  // Tokens made here always carry decimal times; a token whose times are
  // not numbers within 64 bits is malformed.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::optional<std::int64_t> issued_at = ParseLeadingDecimal(fields[3], kMin, kMax);
  const std::optional<std::int64_t> expires_at = ParseLeadingDecimal(fields[4], kMin, kMax);
  if (!issued_at || !expires_at) return false;

  *signed_text = std::move(text);
  *signature = std::move(presented);
  payload->user_id = std::move(fields[0]);
  payload->role = std::move(fields[1]);
  payload->company_id = std::move(fields[2]);
  payload->issued_at = *issued_at;
  payload->expires_at = *expires_at;
  return true;
}

}  // namespace

std::string SecureAuthEngine::create_session_token(const std::string& user_id,
                                                   const std::string& role,
                                                   const std::string& company_id,
                                                   std::int64_t ttl_seconds) {
  return create_session_token(user_id, role, company_id, ttl_seconds,
                              TimeSinceEpoch<std::chrono::seconds>());
}

std::string SecureAuthEngine::create_session_token(const std::string& user_id,
                                                   const std::string& role,
                                                   const std::string& company_id,
                                                   std::int64_t ttl_seconds, std::int64_t now) {
  // The copy of the signing key is cleared before its memory is freed.
  std::string key = settings::SessionSigningKey();
  std::string token = create_session_token(user_id, role, company_id, ttl_seconds, now, key);
  crypto::secure_wipe(key.data(), key.size());
  return token;
}

std::string SecureAuthEngine::create_session_token(const std::string& user_id,
                                                   const std::string& role,
                                                   const std::string& company_id,
                                                   std::int64_t ttl_seconds, std::int64_t now,
                                                   const std::string& key) {
  const std::int64_t expires = WrappingAdd(now, ttl_seconds);
  const std::string payload = user_id + ":" + role + ":" + company_id + ":" + std::to_string(now) +
                              ":" + std::to_string(expires);
  return payload + "." + hmac_sha256(key, payload);
}

SessionPayload SecureAuthEngine::verify_session_token(const std::string& token) {
  return verify_session_token(token, TimeSinceEpoch<std::chrono::seconds>());
}

SessionPayload SecureAuthEngine::verify_session_token(const std::string& token, std::int64_t now) {
  // The same judgement as the check, except that the issue time is decoded
  // but not compared with the clock.
  SessionTokenCheck check = check_session_token(token, now);
  check.payload.valid = check.verdict == SessionTokenVerdict::kValid ||
                        check.verdict == SessionTokenVerdict::kIssuedInFuture;
  return check.payload;
}

SessionTokenCheck SecureAuthEngine::check_session_token(const std::string& token,
                                                        std::int64_t now) {
  std::string key = settings::SessionSigningKey();
  SessionTokenCheck check = check_session_token(token, key, now);
  crypto::secure_wipe(key.data(), key.size());
  return check;
}

SessionTokenCheck SecureAuthEngine::check_session_token(const std::string& token,
                                                        const std::string& key, std::int64_t now) {
  SessionTokenCheck check;  // kMalformed, with a default payload
  std::string signed_text;
  std::string signature;
  if (!ReadToken(token, &signed_text, &signature, &check.payload)) return check;
  if (!constant_time_compare(signature, hmac_sha256(key, signed_text))) {
    check.payload = SessionPayload();  // nothing of a forged token is handed out
    check.verdict = SessionTokenVerdict::kBadSignature;
    return check;
  }

  // Valid through the second of expiry itself.
  if (now > check.payload.expires_at) {
    check.verdict = SessionTokenVerdict::kExpired;
  } else if (check.payload.issued_at > now) {
    check.verdict = SessionTokenVerdict::kIssuedInFuture;
  } else {
    check.verdict = SessionTokenVerdict::kValid;
    check.payload.valid = true;
  }
  return check;
}

bool SecureAuthEngine::session_signing_key_is_default() {
  return settings::SessionSigningKeyIsDefault();
}

}  // namespace brevimo
