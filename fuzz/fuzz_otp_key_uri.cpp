// parse_key_uri on arbitrary text: no crash, and whatever it reads is a
// well-formed enrolment that key_uri writes back to a URI read the same.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "fuzz_check.h"

namespace otp = brevimo::otp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<otp::KeyUri> key = otp::parse_key_uri(text, &error);
  if (!key) {
    FUZZ_CHECK(!error.empty());  // every refusal says why
    return 0;
  }
  FUZZ_CHECK(!key->account.empty());
  FUZZ_CHECK(key->digits >= 6 && key->digits <= 8);
  FUZZ_CHECK(key->period >= 1);
  const std::optional<std::vector<std::uint8_t>> secret = otp::base32_decode(key->secret);
  FUZZ_CHECK(secret && !secret->empty());
  FUZZ_CHECK(otp::base32_encode(secret->data(), secret->size()) == key->secret);
  for (const std::string* part : {&key->issuer, &key->account}) {
    for (const char c : *part) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  }

  for (const std::string& name : key->ignored_parameters) {
    FUZZ_CHECK(name == "image" || name == "icon" || name == "color" || name == "lock");
  }

  // An enrolment with an issuer and no colons is one key_uri can write;
  // reading that back gives the same enrolment.
  if (!key->issuer.empty() && key->issuer.find(':') == std::string::npos &&
      key->account.find(':') == std::string::npos && key->account.front() != ' ') {
    const otp::KeyUriOptions options{key->issuer, key->account, key->secret, key->algorithm,
                                     key->digits, key->period,  key->type,   key->counter};
    const std::optional<std::string> uri = otp::key_uri(options);
    FUZZ_CHECK(uri.has_value());
    const std::optional<otp::KeyUri> again = otp::parse_key_uri(*uri, nullptr);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->type == key->type && again->issuer == key->issuer &&
               again->account == key->account && again->secret == key->secret &&
               again->algorithm == key->algorithm && again->digits == key->digits);
    FUZZ_CHECK(key->type == otp::OtpType::kTotp ? again->period == key->period
                                                : again->counter == key->counter);
  }
  return 0;
}
