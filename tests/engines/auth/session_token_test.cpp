// Session tokens: round trip, tampering, expiry, the shape of the payload,
// time fields that are not numbers, and the signing-key setting.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "brevimo/secure_auth_engine.h"
#include "engines/common/settings.h"
#include "support/test_support.h"

namespace {

using brevimo::SecureAuthEngine;
using brevimo::SessionPayload;

// The environment variable that settings::SessionSigningKey reads. The fixture holds it unset, and
// the key tests set it to other text to show that signing follows it.
constexpr char kKeyVariable[] = "BREVIMO_SESSION_SIGNING_KEY";
// Eight hours in seconds, 8 × 3600 = 28800. It is the lifetime most tests give, so expires_at −
// issued_at must equal it exactly.
constexpr std::int64_t kEightHours = 28800;

// Whole seconds since the epoch from the system clock, in the same units as issued_at. The tests
// use it to bracket the engine's own reading of the clock.
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sign returns |payload| signed the way tokens are, under the current key.
std::string Sign(const std::string& payload) {
  // Signs text the way create_session_token does: the payload, a full stop, then the hex HMAC
  // under the key the setting gives at this moment. This lets a test hand-build payloads the
  // engine would never issue, such as wrong field counts or time fields that are not numbers, and
  // get them past the signature check so that only the field reading decides.
  return payload + "." +
         SecureAuthEngine::hmac_sha256(brevimo::settings::SessionSigningKey(), payload);
}

// The payload verify_session_token returns when it rejects a token before decoding it: every text
// field empty, both times zero, not valid. An expired token differs, because its fields still come
// back filled.
void ExpectFresh(const SessionPayload& payload) {
  EXPECT_EQ(payload.user_id, "");
  EXPECT_EQ(payload.role, "");
  EXPECT_EQ(payload.company_id, "");
  EXPECT_EQ(payload.issued_at, 0);
  EXPECT_EQ(payload.expires_at, 0);
  EXPECT_FALSE(payload.valid);
}

// The tests run under the built-in key whatever the environment holds; the
// variable is put back as it was afterwards.
class SessionTokenTest : public testing::Test {
 private:
  // A member of the fixture, so it is in place before each test body runs. Every test therefore
  // starts under the built-in key, and a token made in one test carries nothing over to the next.
  brevimo_test::ScopedEnv key_{kKeyVariable, std::nullopt};
};

TEST_F(SessionTokenTest, RoundTripsTheFieldsAndLifetime) {
  // before and after are read on either side of creation. The engine reads the clock in between,
  // so issued_at must fall between them even if a second turns meanwhile.
  const std::int64_t before = NowSeconds();
  const std::string token =
      SecureAuthEngine::create_session_token("dir_001", "DIREKTUR", "comp_77", kEightHours);
  const std::int64_t after = NowSeconds();

  // Five colon-joined fields (user, role, company, issue second, expiry second), a full stop, then
  // 64 lower-case hex digits. That is the 32 bytes of an HMAC-SHA-256 written as hex.
  EXPECT_TRUE(std::regex_match(
      token, std::regex(R"(dir_001:DIREKTUR:comp_77:[0-9]+:[0-9]+\.[0-9a-f]{64})")))
      << token;
  const SessionPayload payload = SecureAuthEngine::verify_session_token(token);
  EXPECT_TRUE(payload.valid);
  EXPECT_EQ(payload.user_id, "dir_001");
  EXPECT_EQ(payload.role, "DIREKTUR");
  EXPECT_EQ(payload.company_id, "comp_77");
  EXPECT_GE(payload.issued_at, before);
  EXPECT_LE(payload.issued_at, after);
  EXPECT_EQ(payload.expires_at - payload.issued_at, kEightHours);
  // The signature is HMAC-SHA-256 of everything before the full stop.
  EXPECT_EQ(token, Sign(token.substr(0, token.find('.'))));
}

// With every text field empty, the payload begins "::" followed by the two times. Empty fields at
// the start and between colons still count, so it splits into five fields and decodes.
TEST_F(SessionTokenTest, EmptyTextFieldsComeBackEmpty) {
  const SessionPayload payload = SecureAuthEngine::verify_session_token(
      SecureAuthEngine::create_session_token("", "", "", kEightHours));
  EXPECT_TRUE(payload.valid);
  EXPECT_EQ(payload.user_id, "");
  EXPECT_EQ(payload.role, "");
  EXPECT_EQ(payload.company_id, "");
  EXPECT_EQ(payload.expires_at - payload.issued_at, kEightHours);
}

TEST_F(SessionTokenTest, AnySingleChangedOrMissingCharacterGivesTheFreshPayload) {
  const std::string token = SecureAuthEngine::create_session_token("u1", "HRD", "c9", kEightHours);
  ASSERT_TRUE(SecureAuthEngine::verify_session_token(token).valid);
  // Every position is changed in turn. In the payload any change alters the signed text, so the
  // HMAC no longer matches. In the signature a change breaks the hex shape or the comparison, and
  // a full stop put anywhere moves the cut between payload and signature.
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char original = token[i];
    // Another bit, the other letter case, and the two separators.
    for (char replacement :
         {static_cast<char>(original ^ 0x01), static_cast<char>(original ^ 0x20), '.', ':'}) {
      // A replacement equal to the original (for example ':' at a colon) would leave the token
      // unchanged and valid, so it is skipped.
      if (replacement == original) continue;
      std::string changed = token;
      changed[i] = replacement;
      SCOPED_TRACE(changed);
      ExpectFresh(SecureAuthEngine::verify_session_token(changed));
    }
    std::string shortened = token;
    shortened.erase(i, 1);
    SCOPED_TRACE(shortened);
    // A deletion either shortens the signature to 63 digits or changes the signed payload, so
    // every position must be rejected.
    ExpectFresh(SecureAuthEngine::verify_session_token(shortened));
  }
}

TEST_F(SessionTokenTest, MalformedTokensGiveTheFreshPayload) {
  const std::string token = SecureAuthEngine::create_session_token("u1", "HRD", "c9", kEightHours);
  const std::string payload = token.substr(0, token.find('.'));
  std::string upper_signature = token;
  // Upper-cases only the signature, starting just past the full stop. The same bytes written in
  // capitals must still be rejected, because the signature is taken as lower-case text.
  for (std::size_t i = payload.size() + 1; i < upper_signature.size(); ++i) {
    upper_signature[i] = static_cast<char>(std::toupper(upper_signature[i]));
  }
  const struct {
    const char* name;
    std::string token;
  } kCases[] = {
      {"empty", ""},
      {"no full stop", payload},
      {"only a full stop", "."},
      {"empty signature", payload + "."},
      {"upper-case signature", upper_signature},
      {"text after the signature", token + ".x"},
      {"one more hex digit", token + "0"},
      {"signature only", token.substr(payload.size())},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectFresh(SecureAuthEngine::verify_session_token(c.token));
  }
}

TEST_F(SessionTokenTest, SeparatorsInsideFields) {
  static const struct {
    const char* name;
    const char* user_id;
    const char* role;
    const char* company_id;
  } kCases[] = {
      // The payload is cut at the first full stop: the signature never checks.
      {"full stop in user id", "a.b", "r", "c"},
      {"full stop in company id", "u", "r", "c.o"},
      // The signature checks, but the payload splits into six fields.
      {"colon in role", "u", "r:x", "c"},
      {"colon in company id", "u", "r", ":c"},
  };
  // create_session_token joins the fields without escaping them. So even tokens the engine itself
  // issues are rejected when a field holds a separator.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectFresh(SecureAuthEngine::verify_session_token(
        SecureAuthEngine::create_session_token(c.user_id, c.role, c.company_id, kEightHours)));
  }
}

TEST_F(SessionTokenTest, FieldSplittingOfSignedPayloads) {
  // Splitting counts empty fields at the start and between colons, but not
  // an empty remainder after a final colon.
  static const struct {
    const char* payload;
    bool decodes;
    const char* user_id;
  } kCases[] = {
      {":r:c:1:4102444800", true, ""},
      {"u:r:c:1:4102444800:", true, "u"},  // trailing colon: still five
      {"u:r:c:1:4102444800::", false, ""},
      {"u:r:c:1", false, ""},
      {"u:r:c:1:", false, ""},
      {"u:r:c:1:2:3", false, ""},
      {"", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.payload);
    // Each payload is signed with the current key, so its field splitting alone decides the
    // outcome. For example, "u:r:c:1:4102444800:" drops only its final empty remainder and leaves
    // five fields, while "u:r:c:1:" leaves four.
    const SessionPayload payload = SecureAuthEngine::verify_session_token(Sign(c.payload));
    if (!c.decodes) {
      ExpectFresh(payload);
      continue;
    }
    EXPECT_TRUE(payload.valid);  // expires in 2100
    EXPECT_EQ(payload.user_id, c.user_id);
    EXPECT_EQ(payload.role, "r");
    EXPECT_EQ(payload.company_id, "c");
    EXPECT_EQ(payload.issued_at, 1);
    EXPECT_EQ(payload.expires_at, 4102444800);
  }
}

// Each time field is read as strtoll reads it in base 10. Leading whitespace and a sign are
// allowed, and reading stops at the first non-digit ("0x10" gives 0, "12abc" gives 12). A field
// with no digits at all, or one beyond the 64-bit range, rejects the whole token.
TEST_F(SessionTokenTest, TimeFieldsReadLikeStrtollOrRejectTheToken) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  static const struct {
    const char* issued;
    const char* expires;
    bool decodes;
    std::int64_t issued_at;
    std::int64_t expires_at;
  } kCases[] = {
      {"abc", "4102444800", false, 0, 0},
      {"1", "", false, 0, 0},
      {"", "1", false, 0, 0},
      {"+", "1", false, 0, 0},
      {"1", "-", false, 0, 0},
      {" ", "1", false, 0, 0},
      {"1", "- 5", false, 0, 0},
      {"1", "9223372036854775808", false, 0, 0},   // one past the maximum
      {"-9223372036854775809", "1", false, 0, 0},  // one past the minimum
      {"1", "99999999999999999999999", false, 0, 0},
      {" +5", "\t9223372036854775807", true, 5, kMax},  // never expires
      {"12abc", "-9223372036854775808", true, 12, kMin},
      {"0x10", "\n\v\f\r 7 days", true, 0, 7},
      {"-0", "004102444800", true, 0, 4102444800},
  };
  // Read once before the loop. None of the expected expiries lies near the present, so a second
  // turning during the loop cannot change any verdict.
  const std::int64_t now = NowSeconds();
  for (const auto& c : kCases) {
    const std::string payload = std::string("u:r:c:") + c.issued + ":" + c.expires;
    SCOPED_TRACE(payload);
    SessionPayload result;
    ASSERT_NO_THROW(result = SecureAuthEngine::verify_session_token(Sign(payload)));
    if (!c.decodes) {
      ExpectFresh(result);
      continue;
    }
    EXPECT_EQ(result.user_id, "u");
    EXPECT_EQ(result.issued_at, c.issued_at);
    EXPECT_EQ(result.expires_at, c.expires_at);
    // No expiry here equals now, so this strict comparison agrees with the engine, which still
    // counts the expiry second itself as valid.
    EXPECT_EQ(result.valid, c.expires_at > now);
  }
}

// With lifetime 0, expires_at equals issued_at. The token is valid only because the second of
// expiry still counts.
TEST_F(SessionTokenTest, ZeroLifetimeIsValidDuringItsOwnSecond) {
  // Retry if the clock's second turns between creating and verifying.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::int64_t before = NowSeconds();
    const SessionPayload payload = SecureAuthEngine::verify_session_token(
        SecureAuthEngine::create_session_token("u", "r", "c", 0));
    // If the second turned, verification may have seen a clock past the expiry, so that attempt
    // proves nothing and the test tries again, up to five times.
    if (NowSeconds() != before) continue;
    EXPECT_TRUE(payload.valid);
    EXPECT_EQ(payload.issued_at, before);
    EXPECT_EQ(payload.expires_at, before);
    return;
  }
  FAIL() << "the clock's second turned during every attempt";
}

// The overloads that take the time: a caller's own clock issues the token
// and judges its expiry, to the second.
TEST_F(SessionTokenTest, IssuesAndJudgesExpiryAtAGivenTime) {
  // A fixed issue time makes the token's text exact: 1800000000 + 28800 = 1800028800.
  constexpr std::int64_t kIssued = 1800000000;
  const std::string token =
      SecureAuthEngine::create_session_token("u", "HRD", "c", kEightHours, kIssued);
  EXPECT_EQ(token.substr(0, token.find('.')), "u:HRD:c:1800000000:1800028800");
  static const struct {
    const char* name;
    std::int64_t now;
    bool valid;
  } kCases[] = {
      {"before issue (not compared)", kIssued - 3600, true},
      {"at issue", kIssued, true},
      {"last second", kIssued + kEightHours, true},
      {"one second after", kIssued + kEightHours + 1, false},
      {"nine hours after", kIssued + 9 * 3600, false},
      {"end of time", std::numeric_limits<std::int64_t>::max(), false},
      {"start of time", std::numeric_limits<std::int64_t>::min(), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The same token is judged at each given time. Only valid changes; the decoded fields stay the
    // same in every row.
    const SessionPayload payload = SecureAuthEngine::verify_session_token(token, c.now);
    EXPECT_EQ(payload.valid, c.valid);
    EXPECT_EQ(payload.user_id, "u");
    EXPECT_EQ(payload.issued_at, kIssued);
    EXPECT_EQ(payload.expires_at, kIssued + kEightHours);
  }
  // The given time changes nothing about the signature check.
  brevimo_test::ScopedEnv other_key(kKeyVariable, "another_signing_key_for_tests_2031");
  // Under another key the signature check fails before any time is looked at, even at the moment
  // of issue.
  ExpectFresh(SecureAuthEngine::verify_session_token(token, kIssued));
}

TEST_F(SessionTokenTest, PastExpiryFillsTheFieldsButIsNotValid) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The expiry is issue time plus lifetime, wrapping modulo 2^64: a lifetime
  // too large for 64 bits gives an expiry in the past.
  auto wrapped = [](std::int64_t issued, std::int64_t ttl) {
    // The sum is done in unsigned arithmetic, where wrapping is defined, to mirror the engine's
    // modulo-2^64 expiry. For example, an issue time near 1.8e9 plus kMax goes above kMax and
    // becomes negative, which lies in the past.
    const std::uint64_t sum = static_cast<std::uint64_t>(issued) + static_cast<std::uint64_t>(ttl);
    // A sum above kMax stands for a negative value. ~sum equals −value − 1, so −(~sum) − 1
    // recovers the value without a signed overflow.
    return sum > static_cast<std::uint64_t>(kMax) ? -static_cast<std::int64_t>(~sum) - 1
                                                  : static_cast<std::int64_t>(sum);
  };
  static const std::int64_t kLifetimes[] = {-1, -kEightHours, kMax, kMin};
  for (std::int64_t ttl : kLifetimes) {
    SCOPED_TRACE(ttl);
    const SessionPayload payload = SecureAuthEngine::verify_session_token(
        SecureAuthEngine::create_session_token("u", "r", "c", ttl));
    EXPECT_FALSE(payload.valid);
    EXPECT_EQ(payload.user_id, "u");
    EXPECT_EQ(payload.role, "r");
    EXPECT_EQ(payload.company_id, "c");
    // issued_at comes from the real clock, so it is positive, whatever the lifetime.
    EXPECT_GT(payload.issued_at, 0);
    EXPECT_EQ(payload.expires_at, wrapped(payload.issued_at, ttl));
  }
}

TEST_F(SessionTokenTest, SigningKeyComesFromTheSetting) {
  const std::string default_key = brevimo::settings::SessionSigningKey();
  // The built-in key that applies while the variable is unset, which the fixture arranges.
  EXPECT_EQ(default_key.size(), 36u);
  EXPECT_TRUE(std::regex_match(default_key, std::regex("[a-z]+(_[a-z]+)*_[0-9]{4}")))
      << "a built-in key of lower-case words ending in a year";

  const std::string under_default =
      SecureAuthEngine::create_session_token("u", "r", "c", kEightHours);
  brevimo_test::SetEnv(kKeyVariable, "another_signing_key_for_tests_2031");
  const std::string under_setting =
      SecureAuthEngine::create_session_token("u", "r", "c", kEightHours);
  EXPECT_TRUE(SecureAuthEngine::verify_session_token(under_setting).valid);
  // The key is read on each call. After the setting changes, a token signed under the built-in key
  // fails like any tampered token.
  ExpectFresh(SecureAuthEngine::verify_session_token(under_default));

  // An empty setting means the built-in key.
  brevimo_test::SetEnv(kKeyVariable, "");
  // An empty setting falls back to the built-in key, so the first token verifies again and the
  // second no longer does.
  EXPECT_TRUE(SecureAuthEngine::verify_session_token(under_default).valid);
  ExpectFresh(SecureAuthEngine::verify_session_token(under_setting));
}

// The check says why a token is not valid: its shape first, then the
// signature, then the times at the given clock. Its payload is filled
// exactly where verify_session_token fills it, and valid only for kValid;
// verify_session_token alone accepts a token issued in the future.
TEST_F(SessionTokenTest, CheckSaysWhyATokenIsNotValid) {
  using brevimo::SessionTokenVerdict;
  constexpr std::int64_t kIssued = 1800000000;
  const std::string token =
      SecureAuthEngine::create_session_token("u", "HRD", "c", kEightHours, kIssued);
  const std::string payload = token.substr(0, token.find('.'));
  std::string wrong_signature = token;
  // Swaps the last digit between '0' and '1'. The signature stays 64 lower-case hex digits and
  // passes the shape check, so only the HMAC differs and the verdict is kBadSignature rather than
  // kMalformed.
  wrong_signature.back() = wrong_signature.back() == '0' ? '1' : '0';
  std::string upper_signature = token;
  for (std::size_t i = payload.size() + 1; i < upper_signature.size(); ++i) {
    upper_signature[i] = static_cast<char>(std::toupper(upper_signature[i]));
  }
  const struct {
    const char* name;
    std::string token;
    std::int64_t now;
    SessionTokenVerdict verdict;
  } kCases[] = {
      {"at issue", token, kIssued, SessionTokenVerdict::kValid},
      {"last second", token, kIssued + kEightHours, SessionTokenVerdict::kValid},
      {"one second after", token, kIssued + kEightHours + 1, SessionTokenVerdict::kExpired},
      {"one second before issue", token, kIssued - 1, SessionTokenVerdict::kIssuedInFuture},
      {"wrong signature", wrong_signature, kIssued, SessionTokenVerdict::kBadSignature},
      {"another key",
       SecureAuthEngine::create_session_token("u", "HRD", "c", kEightHours, kIssued, "other key"),
       kIssued, SessionTokenVerdict::kBadSignature},
      {"empty", "", kIssued, SessionTokenVerdict::kMalformed},
      {"no full stop", payload, kIssued, SessionTokenVerdict::kMalformed},
      {"empty signature", payload + ".", kIssued, SessionTokenVerdict::kMalformed},
      {"upper-case signature", upper_signature, kIssued, SessionTokenVerdict::kMalformed},
      {"one more hex digit", token + "0", kIssued, SessionTokenVerdict::kMalformed},
      {"four fields, signed", Sign("u:r:c:1"), kIssued, SessionTokenVerdict::kMalformed},
      {"times not numbers, signed", Sign("u:r:c:x:y"), kIssued, SessionTokenVerdict::kMalformed},
      {"four fields, unsigned", "u:r:c:1." + std::string(64, 'a'), kIssued,
       SessionTokenVerdict::kMalformed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const brevimo::SessionTokenCheck check = SecureAuthEngine::check_session_token(c.token, c.now);
    // Shape is judged before the signature. So an unsigned payload with four fields is kMalformed,
    // not kBadSignature.
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.payload.valid, c.verdict == SessionTokenVerdict::kValid);
    const SessionPayload verified = SecureAuthEngine::verify_session_token(c.token, c.now);
    // Only the two verdicts that pass both shape and signature, and are not expired, leave
    // verify_session_token valid. A token issued in the future counts as valid there.
    EXPECT_EQ(verified.valid, c.verdict == SessionTokenVerdict::kValid ||
                                  c.verdict == SessionTokenVerdict::kIssuedInFuture);
    // Both calls fill the same fields, including for expired, future and badly signed tokens.
    EXPECT_EQ(check.payload.user_id, verified.user_id);
    EXPECT_EQ(check.payload.expires_at, verified.expires_at);
  }
}

TEST_F(SessionTokenTest, AKeyOfTheCallersOwnSignsAndChecks) {
  constexpr std::int64_t kIssued = 1800000000;
  const std::string key = "a key kept in a file, not the setting";
  const std::string token =
      SecureAuthEngine::create_session_token("u", "r", "c", kEightHours, kIssued, key);
  EXPECT_EQ(token.substr(0, token.find('.')), "u:r:c:1800000000:1800028800");
  // The overload with an explicit key checks against that key instead of the setting's.
  EXPECT_EQ(SecureAuthEngine::check_session_token(token, key, kIssued).verdict,
            brevimo::SessionTokenVerdict::kValid);
  // Without the key, the check uses the setting, which the fixture leaves at the built-in key, so
  // the signature does not match.
  EXPECT_EQ(SecureAuthEngine::check_session_token(token, kIssued).verdict,
            brevimo::SessionTokenVerdict::kBadSignature);
  // The setting's key and the same key given are one and the same.
  const std::string under_setting =
      SecureAuthEngine::create_session_token("u", "r", "c", kEightHours, kIssued);
  // The issue time is fixed, so passing the setting's key yields the same token byte for byte as
  // leaving the key out.
  EXPECT_EQ(SecureAuthEngine::create_session_token("u", "r", "c", kEightHours, kIssued,
                                                   brevimo::settings::SessionSigningKey()),
            under_setting);

  EXPECT_TRUE(SecureAuthEngine::session_signing_key_is_default());
  brevimo_test::ScopedEnv set(kKeyVariable, "another_signing_key_for_tests_2031");
  EXPECT_FALSE(SecureAuthEngine::session_signing_key_is_default());
  // Setting the variable to empty counts as the default again, just as an unset variable does.
  brevimo_test::ScopedEnv empty(kKeyVariable, "");
  EXPECT_TRUE(SecureAuthEngine::session_signing_key_is_default());
}

}  // namespace
