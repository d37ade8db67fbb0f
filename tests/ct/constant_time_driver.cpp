// The constant-time check (make ct): every secret path of the engines, run
// under valgrind's memcheck with its secret inputs marked undefined. Memcheck
// then reports every conditional jump and every memory address that depends
// on a secret byte, and --error-exitcode fails the run. What a caller learns
// by design (the code it asked for, a token handed to its holder) is marked
// defined again here before it is looked at, each with the reason; the
// engines mark their own verdicts (src/engines/common/constant_time.h).
//
// Each case also checks its answer, once public, so that a path that stopped
// working cannot pass by doing nothing. The SHA-256 cases run on every path
// the dispatch offers under valgrind, whose virtual CPU has no AVX-512.
#include <valgrind/memcheck.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/common/hex.h"
#include "engines/sha256/sha256_internal.h"
#include "support/sha256_forced_path.h"

namespace {

using brevimo::SecureAuthEngine;
using brevimo::SessionTokenVerdict;
using brevimo::otp::OtpAlgorithm;
using Bytes = std::vector<std::uint8_t>;

// Secret marks the bytes of |value| undefined: from here on memcheck
// reports any branch or index that depends on them.
template <typename Container>
Container Secret(Container value) {
  VALGRIND_MAKE_MEM_UNDEFINED(value.data(), value.size() * sizeof(value[0]));
  return value;
}

// Public marks the bytes of |value| defined. Every call says why the value
// may be known.
template <typename Container>
Container Public(Container value) {
  VALGRIND_MAKE_MEM_DEFINED(value.data(), value.size() * sizeof(value[0]));
  return value;
}

template <typename T>
std::optional<T> Public(std::optional<T> value) {
  VALGRIND_MAKE_MEM_DEFINED(&value, sizeof(value));
  if (value) *value = Public(*value);
  return value;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

int g_failures = 0;

void Expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "constant-time driver: wrong answer: %s\n", what);
    ++g_failures;
  }
}

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  return brevimo::to_hex(bytes.data(), bytes.size());
}

void Comparisons() {
  const std::string tag = Secret(std::string(64, 'a'));
  std::string first_differs = std::string(64, 'a');
  first_differs[0] = 'b';
  std::string last_differs = std::string(64, 'a');
  last_differs[63] = 'b';
  Expect(SecureAuthEngine::constant_time_compare(tag, Secret(std::string(64, 'a'))), "equal tags");
  Expect(!SecureAuthEngine::constant_time_compare(tag, Secret(first_differs)), "first byte");
  Expect(!SecureAuthEngine::constant_time_compare(tag, Secret(last_differs)), "last byte");
}

void SessionTokens() {
  // Keys shorter than, as long as and longer than the HMAC block.
  for (const std::size_t key_length : {36u, 64u, 100u}) {
    const std::string key = Secret(std::string(key_length, 'k'));
    // The token is handed to its holder: public once made.
    const std::string token =
        Public(SecureAuthEngine::create_session_token("u-7", "cfo", "c-1", 3600, 1700000000, key));
    Expect(SecureAuthEngine::check_session_token(token, key, 1700000100).verdict ==
               SessionTokenVerdict::kValid,
           "a token made under the key is valid");
    std::string forged = token;
    forged.back() = forged.back() == '0' ? '1' : '0';
    Expect(SecureAuthEngine::check_session_token(forged, key, 1700000100).verdict ==
               SessionTokenVerdict::kBadSignature,
           "a changed signature is refused");
    Expect(SecureAuthEngine::check_session_token(token, key, 1700003601).verdict ==
               SessionTokenVerdict::kExpired,
           "an expired token");
  }
}

void Hmacs() {
  // RFC 4231 and RFC 2202, case 1, with the key secret; then keys as long
  // as and longer than the block, which is hashed first.
  const Bytes key = Secret(Bytes(20, 0x0b));
  const Bytes message = ToBytes("Hi There");
  // The MACs are compared with the RFCs' answers: public for the check only.
  Expect(Public(Hex(brevimo::crypto::hmac_sha256_bytes(key.data(), key.size(), message.data(),
                                                       message.size()))) ==
             "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "HMAC-SHA-256");
  Expect(Public(Hex(brevimo::crypto::hmac_sha1_bytes(key.data(), key.size(), message.data(),
                                                     message.size()))) ==
             "b617318655057264e28bc0b6fb378c8ef146be00",
         "HMAC-SHA-1");
  Expect(Public(Hex(brevimo::crypto::hmac_sha512_bytes(key.data(), key.size(), message.data(),
                                                       message.size()))) ==
             "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
             "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854",
         "HMAC-SHA-512");
  for (const std::size_t key_length : {64u, 65u, 128u, 129u, 200u}) {
    const Bytes long_key = Secret(Bytes(key_length, 0x5c));
    const Bytes secret_message = Secret(Bytes(100, 0x36));
    brevimo::crypto::hmac_sha256_bytes(long_key.data(), long_key.size(), secret_message.data(),
                                       secret_message.size());
    brevimo::crypto::hmac_sha1_bytes(long_key.data(), long_key.size(), secret_message.data(),
                                     secret_message.size());
    brevimo::crypto::hmac_sha512_bytes(long_key.data(), long_key.size(), secret_message.data(),
                                       secret_message.size());
    brevimo::crypto::HmacSha256 incremental(long_key.data(), long_key.size());
    incremental.update(secret_message.data(), secret_message.size());
    incremental.finish();
  }
}

void Passwords() {
  // RFC 7914, section 11: PBKDF2-HMAC-SHA-256 of "passwd", "salt", c = 1,
  // 64 bytes (two blocks); the password is secret, the salt is not.
  const Bytes password = Secret(ToBytes("passwd"));
  const Bytes salt = ToBytes("salt");
  std::array<std::uint8_t, 64> derived{};
  Expect(brevimo::crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(),
                                             salt.size(), 1, derived.data(), derived.size()),
         "PBKDF2 of any length");
  // Compared with the RFC's answer: public for the check only.
  Expect(Public(Hex(derived)) ==
             "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
             "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783",
         "PBKDF2-HMAC-SHA-256");
  brevimo::crypto::pbkdf2_hmac_sha256(password.data(), password.size(), salt.data(), salt.size(),
                                      100);

  // Stored passwords, both forms. The stored text is parsed by its '$'
  // separators, a public layout; the password and all derived from it are
  // secret.
  const std::string secret_password = Secret(std::string("correct horse"));
  const std::string wrong = Secret(std::string("correct horsf"));
  // The stored text is what the caller keeps: public once made.
  const std::string stored = Public(SecureAuthEngine::hash_password(secret_password, 50));
  Expect(SecureAuthEngine::verify_password(secret_password, stored), "the right password");
  Expect(!SecureAuthEngine::verify_password(wrong, stored), "a wrong password");
  const std::string plain = Public(SecureAuthEngine::sha256("correct horse"));
  Expect(SecureAuthEngine::verify_password(secret_password, plain), "the plain SHA-256 form");
  Expect(!SecureAuthEngine::verify_password(wrong, plain), "a wrong password, plain form");
}

void StandardCodes() {
  // RFC 4226, appendix D, and RFC 6238, appendix B (T = 59), each key secret.
  const Bytes sha1_key = Secret(ToBytes("12345678901234567890"));
  const Bytes sha256_key = Secret(ToBytes("12345678901234567890123456789012"));
  const Bytes sha512_key =
      Secret(ToBytes("1234567890123456789012345678901234567890123456789012345678901234"));
  // A code is what the caller asks for, to show it: public once made.
  Expect(Public(brevimo::otp::hotp_code(sha1_key, 1, 6, OtpAlgorithm::kSha1)) ==
             std::optional<std::string>("287082"),
         "HOTP");
  const struct {
    const Bytes& key;
    OtpAlgorithm algorithm;
    const char* code;
  } kTotp[] = {{sha1_key, OtpAlgorithm::kSha1, "94287082"},
               {sha256_key, OtpAlgorithm::kSha256, "46119246"},
               {sha512_key, OtpAlgorithm::kSha512, "90693936"}};
  for (const auto& c : kTotp) {
    Expect(Public(brevimo::otp::totp_code(c.key, 59, 30, 8, c.algorithm)) ==
               std::optional<std::string>(c.code),
           "TOTP");
    // The code presented is a secret too. Matches before, at and after the
    // time, and a miss, over the whole window.
    const std::string code = Secret(std::string(c.code));
    Expect(brevimo::otp::verify_totp_code(c.key, code, 59, 30, 2, 8, c.algorithm), "verify");
    Expect(brevimo::otp::find_totp_code(c.key, code, 89, 0, 30, 2, 8, c.algorithm) ==
               std::optional<std::int64_t>(-1),
           "found a step before");
    Expect(brevimo::otp::find_totp_code(c.key, code, 1, 0, 30, 2, 8, c.algorithm) ==
               std::optional<std::int64_t>(1),
           "found a step after");
    Expect(!brevimo::otp::verify_totp_code(c.key, Secret(std::string("00000000")), 59, 30, 2, 8,
                                           c.algorithm),
           "a wrong code");
  }
  Expect(brevimo::otp::find_hotp_code(sha1_key, Secret(std::string("287082")), 0, 5, 6,
                                      OtpAlgorithm::kSha1) == std::optional<std::uint64_t>(1),
         "HOTP look-ahead");
  Expect(!brevimo::otp::find_hotp_code(sha1_key, Secret(std::string("000000")), 0, 5, 6,
                                       OtpAlgorithm::kSha1),
         "HOTP look-ahead, no match");
}

void EngineCodes() {
  const std::string secret = Secret(std::string("VELTAROBREVIMO27"));
  // The code is shown to its user: public once made. Codes of the same
  // step are equal.
  const std::string code = Public(SecureAuthEngine::generate_totp_code(secret, 1700000000, 30));
  Expect(code.size() == 6, "six digits");
  Expect(Public(SecureAuthEngine::generate_totp_code(secret, 1700000001, 30)) == code,
         "one step, one code");
  // The verification window runs on the clock: the code of now, made here,
  // is within one step of it.
  const std::string now_code = Public(SecureAuthEngine::generate_totp_code(secret, 0, 30));
  Expect(SecureAuthEngine::verify_totp_code(secret, Secret(now_code), 1, 30), "the code of now");
  Expect(!SecureAuthEngine::verify_totp_code(secret, Secret(std::string("abcdef")), 1, 30),
         "not a code");
}

void Base32() {
  // "12345678901234567890" (RFC 4226's key) in Base32, in lower case with
  // spaces, and padded: only the layout of the text is public.
  const Bytes expected = ToBytes("12345678901234567890");
  for (const char* text : {"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
                           "gezd gnbv gy3t qojq gezd gnbv gy3t qojq", "GEZDGNBVGY3TQOJQGE======"}) {
    const std::optional<Bytes> key = brevimo::otp::base32_decode(Secret(std::string(text)));
    // Whether the text decodes is its layout's doing, public.
    VALGRIND_MAKE_MEM_DEFINED(&key, sizeof(key));
    Expect(key.has_value(), "Base32 decodes");
    // Compared with the known key: public for the check only.
    if (key && key->size() == 20) Expect(Public(*key) == expected, "Base32 value");
  }
  const Bytes secret = Secret(expected);
  // The text is given to the user to enrol: public once made.
  Expect(Public(brevimo::otp::base32_encode(secret.data(), secret.size())) ==
             "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
         "Base32 encodes");
}

void HexDigits() {
  // The digits of a key URI's percent-encoded secret are read one by one;
  // to_hex writes MACs and keys before they are compared.
  const std::string text = Secret(std::string("09afAFzg%"));
  std::vector<int> values;
  for (const char c : text) values.push_back(brevimo::HexDigitValue(c));
  // Compared with the known values: public for the check only.
  Expect(Public(values) == std::vector<int>{0, 9, 10, 15, 10, 15, -1, -1, -1}, "hex digit values");
  const Bytes bytes = Secret(Bytes{0x00, 0x9a, 0xff});
  Expect(Public(brevimo::to_hex(bytes.data(), bytes.size())) == "009aff", "to_hex");
}

// The SHA-256 kernels on each path: one message, many at once (the
// multi-buffer kernel), and PBKDF2's chains, all over secret bytes, compared
// with the portable path.
void Sha256Paths() {
  namespace internal = brevimo::crypto::internal;
  const Bytes message = Secret(Bytes(1000, 0xa5));
  const Bytes key = Secret(Bytes(32, 0x17));
  constexpr std::size_t kMessages = 17;  // more than the widest kernel's lanes
  std::vector<const std::uint8_t*> pointers(kMessages, message.data());
  std::vector<std::size_t> lengths(kMessages);
  for (std::size_t i = 0; i < kMessages; ++i) lengths[i] = 50 * i;

  struct Answers {
    std::string one, many, pbkdf2;
  };
  const auto run = [&]() {
    Answers answers;
    answers.one = Hex(brevimo::crypto::sha256_bytes(message.data(), message.size()));
    std::vector<brevimo::crypto::Sha256Digest> macs(kMessages);
    brevimo::crypto::hmac_sha256_many(key.data(), key.size(), pointers.data(), lengths.data(),
                                      kMessages, macs.data());
    for (const auto& mac : macs) answers.many += Hex(mac);
    std::array<std::uint8_t, 96> derived{};
    brevimo::crypto::pbkdf2_hmac_sha256(key.data(), key.size(), message.data(), 16, 3,
                                        derived.data(), derived.size());
    answers.pbkdf2 = Hex(derived);
    // Compared between paths: public for the check only.
    answers.one = Public(answers.one);
    answers.many = Public(answers.many);
    answers.pbkdf2 = Public(answers.pbkdf2);
    return answers;
  };
  Answers portable;
  {
    const internal::ScopedSha256Path forced(internal::Sha256Path::kPortable);
    portable = run();
  }
  for (const internal::Sha256Path path : internal::Sha256AvailablePaths()) {
    std::printf("constant-time driver: SHA-256 path %s\n", internal::Sha256PathName(path));
    const internal::ScopedSha256Path forced(path);
    const Answers answers = run();
    Expect(answers.one == portable.one && answers.many == portable.many &&
               answers.pbkdf2 == portable.pbkdf2,
           internal::Sha256PathName(path));
  }
}

}  // namespace

int main() {
  if (RUNNING_ON_VALGRIND == 0) {
    std::fprintf(stderr,
                 "constant-time driver: checks nothing outside valgrind; run it with "
                 "valgrind --tool=memcheck --error-exitcode=1 (make ct)\n");
    return 2;
  }
  Comparisons();
  SessionTokens();
  Hmacs();
  Passwords();
  StandardCodes();
  EngineCodes();
  Base32();
  HexDigits();
  Sha256Paths();
  if (g_failures > 0) return 1;
  std::printf("constant-time driver: every case ran\n");
  return 0;
}
