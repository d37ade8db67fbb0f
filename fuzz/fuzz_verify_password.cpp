// verify_password on arbitrary stored texts (the stored-hash parser and the
// hex decoder), and hash/verify round trips.
#include <cctype>
#include <cstdint>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "fuzz_check.h"

using brevimo::SecureAuthEngine;

namespace {

constexpr char kPrefix[] = "$pbkdf2-sha256$";

// WorkFactorTooHigh tells whether the stored text asks for more than 9999
// iterations. The engine sets no maximum (the stored hash is trusted data),
// so such inputs would only measure PBKDF2's speed.
bool WorkFactorTooHigh(const std::string& stored) {
  if (stored.rfind(kPrefix, 0) != 0) return false;
  std::size_t i = sizeof(kPrefix) - 1;
  while (i < stored.size() && std::isspace(static_cast<unsigned char>(stored[i]))) ++i;
  if (i < stored.size() && (stored[i] == '+' || stored[i] == '-')) ++i;
  while (i < stored.size() && stored[i] == '0') ++i;
  std::size_t digits = 0;
  while (i + digits < stored.size() &&
         std::isdigit(static_cast<unsigned char>(stored[i + digits]))) {
    ++digits;
  }
  return digits > 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string password = input.substr(0, split);
  const std::string stored = split == std::string::npos ? std::string() : input.substr(split + 1);

  if (!WorkFactorTooHigh(stored)) {
    (void)SecureAuthEngine::verify_password(password, stored);  // must not throw or crash
  }

  // The password always verifies against its own hashes, and a different
  // password never does.
  const std::int32_t iterations = size % 3 == 0 ? 0 : static_cast<std::int32_t>(size % 3);
  const std::string hashed = SecureAuthEngine::hash_password(password, iterations);
  FUZZ_CHECK(hashed.rfind(kPrefix, 0) == 0);
  FUZZ_CHECK(SecureAuthEngine::verify_password(password, hashed));
  FUZZ_CHECK(!SecureAuthEngine::verify_password(password + "x", hashed));
  FUZZ_CHECK(SecureAuthEngine::verify_password(password, SecureAuthEngine::sha256(password)));
  return 0;
}
