// generate_totp_code and verify_totp_code with arbitrary secret, code, time,
// window and step.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "brevimo/secure_auth_engine.h"
#include "fuzz_check.h"

using brevimo::SecureAuthEngine;

namespace {

bool IsSixDigits(const std::string& code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::int32_t step = input.ConsumeIntegral<std::int32_t>();
  const std::int64_t time = input.ConsumeIntegral<std::int64_t>();
  // Every step of the window costs one MAC, so the window stays small here;
  // its arithmetic is exercised through extreme steps and times instead.
  const std::int32_t window = input.ConsumeIntegralInRange<std::int32_t>(-3, 3);
  const std::string code = input.ConsumeRandomLengthString(8);
  const std::string secret = input.ConsumeRemainingBytesAsString();

  const std::string generated = SecureAuthEngine::generate_totp_code(secret, time, step);
  if (step < 1) {
    FUZZ_CHECK(generated.empty());
    FUZZ_CHECK(!SecureAuthEngine::verify_totp_code(secret, code, window, step));
    return 0;
  }
  FUZZ_CHECK(IsSixDigits(generated));
  // The same counter gives the same code.
  FUZZ_CHECK(SecureAuthEngine::generate_totp_code(secret, time, step) == generated);

  const bool accepted = SecureAuthEngine::verify_totp_code(secret, code, window, step);
  if (code.size() != 6 || window < 0) FUZZ_CHECK(!accepted);

  // The current code is accepted within any window of one step or more.
  const std::string now_code = SecureAuthEngine::generate_totp_code(secret, 0, step);
  if (window >= 1) FUZZ_CHECK(SecureAuthEngine::verify_totp_code(secret, now_code, window, step));
  return 0;
}
