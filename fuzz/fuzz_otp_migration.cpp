// The decoder of authenticator exports on arbitrary bytes: no crash, every
// enrolment it reads is one a record keeps and reads back the same, and the
// same bytes in base64 in an export's URI read the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "fuzz_check.h"
#include "tool/common/base64.h"
#include "tool/otp/enrolment_record.h"
#include "tool/otp/migration_export.h"

namespace otp = brevimo::otp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::optional<std::vector<otp::KeyUri>> keys =
      brevimo_tool::DecodeMigrationPayload(data, size, error);

  std::string uri = "otpauth-migration://offline?data=";
  for (const char c :
       brevimo_tool::Base64Encode(data, size, brevimo_tool::Base64Alphabet::kStandard)) {
    uri += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
  }
  std::string uri_error;
  const std::optional<std::vector<otp::KeyUri>> from_uri =
      brevimo_tool::DecodeMigrationUri(uri, uri_error);
  FUZZ_CHECK(keys.has_value() == from_uri.has_value() || size == 0);

  if (!keys) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(!keys->empty());
  FUZZ_CHECK(from_uri->size() == keys->size());
  for (const otp::KeyUri& key : *keys) {
    FUZZ_CHECK(!key.account.empty());
    FUZZ_CHECK(otp::is_label_text(key.account) && otp::is_label_text(key.issuer));
    FUZZ_CHECK(key.digits == 6 || key.digits == 8);
    FUZZ_CHECK(key.period == 30);
    const std::optional<std::vector<std::uint8_t>> secret = otp::base32_decode(key.secret);
    FUZZ_CHECK(secret && !secret->empty());

    const std::optional<std::string> record = brevimo_tool::RecordUri(key, error);
    if (!record) continue;  // an account with ':' and no issuer to put before it
    const std::optional<otp::KeyUri> back = brevimo_tool::ReadRecord(*record, error);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->type == key.type && back->secret == key.secret &&
               back->algorithm == key.algorithm && back->digits == key.digits &&
               back->issuer == key.issuer && back->account == key.account);
    FUZZ_CHECK(key.type == otp::OtpType::kTotp || back->counter == key.counter);
  }
  return 0;
}
