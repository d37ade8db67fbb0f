// verify_password on arbitrary stored texts (the stored-hash parser and the
// hex decoder), and hash/verify round trips.
#include <cstdint>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "fuzz_check.h"

using brevimo::SecureAuthEngine;

namespace {

constexpr char kPrefix[] = "$pbkdf2-sha256$";

// The most iterations a fuzzed stored text may spend. The engine sets no
// maximum (the count is the caller's work factor), so larger counts would
// only measure PBKDF2's speed.
constexpr std::int64_t kMaxFuzzIterations = 9999;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string password = input.substr(0, split);
  const std::string stored = split == std::string::npos ? std::string() : input.substr(split + 1);

  // The inspection reads the text as verifying does, with no hashing: what
  // verifies is well formed, and its count is the one spent.
  const brevimo::StoredPasswordForm form = SecureAuthEngine::inspect_stored_password(stored);
  if (form.iterations <= kMaxFuzzIterations) {
    const bool verified = SecureAuthEngine::verify_password(password, stored);  // never throws
    FUZZ_CHECK(!verified || form.well_formed);
    FUZZ_CHECK(form.well_formed == form.problem.empty());
  }

  // The password always verifies against its own hashes, whose count is
  // written unchanged (-1 and 0 spent as 1), and a different password never
  // does.
  const std::int32_t iterations = static_cast<std::int32_t>(size % 4) - 1;
  const std::string hashed = SecureAuthEngine::hash_password(password, iterations);
  FUZZ_CHECK(hashed.rfind(kPrefix + std::to_string(iterations) + "$", 0) == 0);
  FUZZ_CHECK(SecureAuthEngine::verify_password(password, hashed));
  FUZZ_CHECK(!SecureAuthEngine::verify_password(password + "x", hashed));
  FUZZ_CHECK(SecureAuthEngine::verify_password(password, SecureAuthEngine::sha256(password)));
  return 0;
}
