// SecureAuthEngine: the security operations of the Brevimo engines. Hashes and
// MACs as lower-case hexadecimal text, signed session tokens, salted PBKDF2
// password hashes and six-digit one-time codes.
//
// Every function is static, stateless apart from the system clock and the
// operating system's random source, never throws on bad input and prints
// nothing.
#ifndef BREVIMO_SECURE_AUTH_ENGINE_H_
#define BREVIMO_SECURE_AUTH_ENGINE_H_

#include <cstdint>
#include <string>

namespace brevimo {

// SessionPayload is a decoded session token. A caller must test |valid|: the
// text fields of an expired token are filled in.
struct SessionPayload {
  std::string user_id;
  std::string role;
  std::string company_id;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
  bool valid = false;
};

// SessionTokenVerdict says whether a session token is valid, and if not,
// why: its text is not a token's (kMalformed), its signature was not made
// with the key (kBadSignature), its expiry time has passed (kExpired) or its
// issue time has not come yet (kIssuedInFuture).
enum class SessionTokenVerdict { kValid, kMalformed, kBadSignature, kExpired, kIssuedInFuture };

// SessionTokenCheck is a token judged with its reason. |payload| holds the
// fields whenever the shape and the signature are right (kValid, kExpired,
// kIssuedInFuture) and is a default SessionPayload otherwise;
// |payload.valid| is true only for kValid.
struct SessionTokenCheck {
  SessionPayload payload;
  SessionTokenVerdict verdict = SessionTokenVerdict::kMalformed;
};

// StoredPasswordForm describes a stored password text before any work is
// done on it: whether verify_password could ever accept a password against
// it, why not, and what checking one would cost.
struct StoredPasswordForm {
  bool well_formed = false;
  std::string problem;  // why not, when not well formed
  // The count as verify_password reads it; a count below 1 costs one
  // iteration. 0 for the plain SHA-256 form.
  std::int64_t iterations = 0;
};

class SecureAuthEngine {
 public:
  SecureAuthEngine() = delete;

  // sha256 returns the SHA-256 of the string's bytes as 64 hex characters.
  static std::string sha256(const std::string& input);

  // hmac_sha256 returns HMAC-SHA-256(key, message) as 64 hex characters.
  static std::string hmac_sha256(const std::string& key, const std::string& message);

  // constant_time_compare tells whether |a| and |b| are byte for byte equal.
  // Strings of different lengths differ at once; otherwise the time taken
  // does not depend on where they differ.
  static bool constant_time_compare(const std::string& a, const std::string& b);

  // create_session_token returns "user:role:company:issued:expires.signature",
  // signed with HMAC-SHA-256 under the session signing key. The signing key is
  // the setting BREVIMO_SESSION_SIGNING_KEY when set and non-empty, else a
  // built-in default.
  static std::string create_session_token(const std::string& user_id, const std::string& role,
                                          const std::string& company_id, std::int64_t ttl_seconds);

  // create_session_token, given |now| in seconds since the Unix epoch, issues
  // the token at that time instead of the system clock's: for a caller that
  // keeps time by a clock of its own.
  static std::string create_session_token(const std::string& user_id, const std::string& role,
                                          const std::string& company_id, std::int64_t ttl_seconds,
                                          std::int64_t now);

  // verify_session_token decodes a token made by create_session_token. A bad
  // signature (under the current signing key) or shape gives a default
  // SessionPayload; |valid| is true only while the token has not expired.
  static SessionPayload verify_session_token(const std::string& token);

  // verify_session_token, given |now| in seconds since the Unix epoch, judges
  // the expiry at that time instead of the system clock's. The token is valid
  // through the second of its expiry time itself.
  static SessionPayload verify_session_token(const std::string& token, std::int64_t now);

  // create_session_token, given a |key|, signs with it instead of the
  // signing-key setting: for a caller that keeps its key elsewhere (a file).
  static std::string create_session_token(const std::string& user_id, const std::string& role,
                                          const std::string& company_id, std::int64_t ttl_seconds,
                                          std::int64_t now, const std::string& key);

  // check_session_token judges a token at |now| under the signing-key
  // setting and says why it is not valid. Its shape is judged first: a full
  // stop, 64 lower-case hexadecimal characters of signature after it, and
  // five fields before it whose times read as verify_session_token reads
  // them; then the signature, the expiry (valid through its second) and the
  // issue time, which must not lie after |now|. Unlike
  // verify_session_token, which leaves the issue time unchecked, a token
  // issued in the future is not valid here.
  static SessionTokenCheck check_session_token(const std::string& token, std::int64_t now);

  // check_session_token, given a |key|, checks the signature under it
  // instead of the signing-key setting.
  static SessionTokenCheck check_session_token(const std::string& token, const std::string& key,
                                               std::int64_t now);

  // session_signing_key_is_default tells whether the signing-key setting is
  // unset or empty, so that tokens are signed and checked under the built-in
  // default key, which anyone who has the program can read.
  static bool session_signing_key_is_default();

  // kMaxSaltBytes is the longest salt generate_salt makes. A salt needs 16
  // bytes (NIST SP 800-132) and hash_password uses 32; the cap keeps an
  // unchecked length from costing more than 2 KiB of text.
  static constexpr std::uint64_t kMaxSaltBytes = 1024;

  // generate_salt returns |length| bytes of the operating system's random
  // source as 2 * |length| hex characters, or "" when |length| is above
  // kMaxSaltBytes. When the source fails it throws std::system_error, as the
  // standard library's random device does, rather than give a weak salt.
  static std::string generate_salt(std::uint64_t length);

  // hash_password returns "$pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"
  // with a fresh 32-byte salt (generate_salt, which may throw). The count is
  // the caller's work factor: written unchanged and spent as given, one
  // HMAC-SHA-256 per iteration, a count below 1 as one; there is no maximum.
  static std::string hash_password(const std::string& password, std::int32_t iterations);

  // verify_password checks |password| against a stored hash made by
  // hash_password, or against the plain hex SHA-256 of the password. The
  // iteration count is read as strtol reads it: leading white space and a
  // sign are accepted and the reading stops at the first non-digit; a count
  // below 1 acts as 1. A stored text of another shape, a count that is no
  // number or lies outside 32 bits, or a hash that is not 64 lower-case hex
  // characters gives false, never an exception.
  //
  // Cost: one HMAC-SHA-256 per iteration of the stored count, about 0.1
  // microseconds on a current x86-64 core with the SHA extensions and five
  // times that without; a count of INT32_MAX is some 3 minutes with them. A
  // caller that verifies against stored texts it did not write itself reads
  // the count first (inspect_stored_password) and bounds it.
  static bool verify_password(const std::string& password, const std::string& stored);

  // inspect_stored_password reads |stored| as verify_password reads it,
  // without any hashing: whether a password could ever verify against it
  // ("$pbkdf2-sha256$<iterations>$<salt>$<hash>" with a count within 32 bits
  // and a hash of 64 lower-case hexadecimal characters, the salt read
  // leniently; or the plain form of 64 lower-case hexadecimal characters),
  // why not, and the count a check would spend.
  static StoredPasswordForm inspect_stored_password(const std::string& stored);

  // generate_totp_secret returns the one-time-code secret: the setting
  // BREVIMO_TOTP_SECRET when set and non-empty, else a built-in default.
  static std::string generate_totp_secret();

  // generate_totp_code returns the six-digit code of the |step|-second time
  // step holding |time| (0 means now), or "" when |step| is below 1.
  static std::string generate_totp_code(const std::string& secret, std::int64_t time,
                                        std::int32_t step);

  // verify_totp_code tells whether |code| is the code of the current step or
  // of one of the |window| steps on either side. A step below 1 gives false.
  //
  // Cost: one HMAC-SHA-256 (about 0.3 microseconds with its set-up) for each
  // of the 2 * |window| + 1 steps, whatever the answer: every step is
  // compared in constant time, with no early exit. A window of INT32_MAX is
  // 4.3 billion HMACs: some twenty minutes of one core. A caller taking the
  // window from outside must bound it (RFC 6238 recommends at most one step
  // on either side).
  static bool verify_totp_code(const std::string& secret, const std::string& code,
                               std::int32_t window, std::int32_t step);
};

}  // namespace brevimo

#endif  // BREVIMO_SECURE_AUTH_ENGINE_H_
