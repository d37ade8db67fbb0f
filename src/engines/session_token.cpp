// Signed session tokens: "user:role:company:issued:expires.signature", the
// signature being HMAC-SHA-256 in hex under the session signing key.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/settings.h"
#include "engines/text_fields.h"

namespace brevimo {
namespace {

constexpr std::size_t kTokenFields = 5;

// NowSeconds is the system clock in whole seconds since the Unix epoch,
// truncated toward zero.
std::int64_t NowSeconds() {
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
}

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

}  // namespace

std::string SecureAuthEngine::create_session_token(const std::string& user_id,
                                                   const std::string& role,
                                                   const std::string& company_id,
                                                   std::int64_t ttl_seconds) {
  return create_session_token(user_id, role, company_id, ttl_seconds, NowSeconds());
}

std::string SecureAuthEngine::create_session_token(const std::string& user_id,
                                                   const std::string& role,
                                                   const std::string& company_id,
                                                   std::int64_t ttl_seconds, std::int64_t now) {
  const std::int64_t expires = WrappingAdd(now, ttl_seconds);
  const std::string payload = user_id + ":" + role + ":" + company_id + ":" + std::to_string(now) +
                              ":" + std::to_string(expires);
  // The copy of the signing key is cleared before its memory is freed.
  std::string key = settings::SessionSigningKey();
  std::string token = payload + "." + hmac_sha256(key, payload);
  crypto::secure_wipe(key.data(), key.size());
  return token;
}

SessionPayload SecureAuthEngine::verify_session_token(const std::string& token) {
  return verify_session_token(token, NowSeconds());
}

SessionPayload SecureAuthEngine::verify_session_token(const std::string& token, std::int64_t now) {
  const std::size_t dot = token.find('.');
  if (dot == std::string::npos) return SessionPayload{};

  // The signature is everything after the first full stop, so a field with
  // a full stop, or text appended to the signature, never verifies.
  const std::string payload = token.substr(0, dot);
  const std::string presented = token.substr(dot + 1);
  std::string key = settings::SessionSigningKey();
  const bool signed_by_key = constant_time_compare(presented, hmac_sha256(key, payload));
  crypto::secure_wipe(key.data(), key.size());
  if (!signed_by_key) return SessionPayload{};

  std::vector<std::string> fields = SplitFields(payload, ':');
  if (fields.size() != kTokenFields) return SessionPayload{};

  // Tokens made here always carry decimal times; a signed token whose times
  // are not numbers within 64 bits is answered like a bad one.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::optional<std::int64_t> issued_at = ParseDecimal(fields[3], kMin, kMax);
  const std::optional<std::int64_t> expires_at = ParseDecimal(fields[4], kMin, kMax);
  if (!issued_at || !expires_at) return SessionPayload{};

  SessionPayload result;
  result.user_id = std::move(fields[0]);
  result.role = std::move(fields[1]);
  result.company_id = std::move(fields[2]);
  result.issued_at = *issued_at;
  result.expires_at = *expires_at;
  // Valid through the second of expiry itself. The issue time is decoded
  // but not compared with the clock.
  result.valid = now <= result.expires_at;
  return result;
}

}  // namespace brevimo
