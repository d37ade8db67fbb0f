// The reader of enrolment records on arbitrary text, with arbitrary options
// beside it: no crash; a record read is written back to one read the same;
// what the options settle agrees with the record; and its file name, when
// imported, is safe.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/otp.h"
#include "fuzz_check.h"
#include "tool/otp/enrolment_record.h"
#include "tool/otp/otp_options.h"
#include "tool/otp/record_name.h"

namespace otp = brevimo::otp;

// Every option draws from the input before the record text, which then takes every byte left, so
// one input fixes both the options and the record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  brevimo_tool::GivenCode given;
  // Each option is set only when its flag is true, so runs also cover GivenCode left with nothing
  // given.
  if (input.ConsumeBool()) given.digits = input.ConsumeIntegralInRange(6, 8);
  if (input.ConsumeBool()) {
    given.algorithm = input.PickValueInArray(
        {otp::OtpAlgorithm::kSha1, otp::OtpAlgorithm::kSha256, otp::OtpAlgorithm::kSha512});
  }
  if (input.ConsumeBool()) given.period = input.ConsumeIntegralInRange<std::int64_t>(1, 120);
  given.hotp = input.ConsumeBool();
  if (input.ConsumeBool()) given.counter = input.ConsumeIntegral<std::uint64_t>();
  // The record text may be empty or hold any bytes, NULs included.
  const std::string text = input.ConsumeRemainingBytesAsString();

  std::string error;
  const std::optional<otp::KeyUri> key = brevimo_tool::ReadRecord(text, error);
  // A refusal must always say why.
  if (!key) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  // Any text ReadRecord accepts must also pass IsRecordText.
  FUZZ_CHECK(brevimo_tool::IsRecordText(text));
  // A record read never reports ignored parameters.
  FUZZ_CHECK(key->ignored_parameters.empty());

  // RecordUri may refuse a key it cannot write; only a written key is round-tripped.
  const std::optional<std::string> uri = brevimo_tool::RecordUri(*key, error);
  if (uri) {
    // The written record stays on one line.
    FUZZ_CHECK(uri->find('\n') == std::string::npos);
    const std::optional<otp::KeyUri> again = brevimo_tool::ReadRecord(*uri, error);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->type == key->type && again->issuer == key->issuer &&
               again->account == key->account && again->secret == key->secret &&
               again->algorithm == key->algorithm && again->digits == key->digits);
    // Period is compared only for TOTP and counter only for HOTP.
    FUZZ_CHECK(key->type == otp::OtpType::kTotp ? again->period == key->period
                                                : again->counter == key->counter);
    // Writing the reread key gives the same text, so a second round changes nothing.
    const std::optional<std::string> written = brevimo_tool::RecordUri(*again, error);
    FUZZ_CHECK(written == uri);
  }

  brevimo_tool::SecretFile file;
  // The secret of a record read must decode as base32, giving Settle the key bytes that match the
  // record.
  const std::optional<std::vector<std::uint8_t>> secret = otp::base32_decode(key->secret);
  FUZZ_CHECK(secret.has_value());
  file.key = *secret;
  file.record = *key;
  // The file name "f" passed here must lead every refusal, as "f: the record ...".
  const std::optional<otp::KeyUri> settled = brevimo_tool::Settle(file, "f", given, error);
  if (settled) {
    // Settling never changes type, digits, algorithm or period from the record's.
    FUZZ_CHECK(settled->type == key->type && settled->digits == key->digits &&
               settled->algorithm == key->algorithm && settled->period == key->period);
    // The counter comes from the options when given, otherwise from the record: given counter 7
    // over a record counter 3 settles at 7.
    FUZZ_CHECK(settled->counter == given.counter.value_or(key->counter));
    FUZZ_CHECK(settled->secret == key->secret);
  } else {
    FUZZ_CHECK(error.rfind("f: the record ", 0) == 0);
  }

  const std::string name = brevimo_tool::RecordName(key->issuer, key->account);
  // The file name is never empty and at most kLongestRecordName + 1 bytes.
  FUZZ_CHECK(!name.empty() && name.size() <= brevimo_tool::kLongestRecordName + 1);
  // No leading '.' or '-' and no trailing '.' are allowed.
  FUZZ_CHECK(name.front() != '.' && name.front() != '-' && name.back() != '.');
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // No control bytes, DEL, path separators or ':' may appear in the name.
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7f && c != '/' && c != '\\' && c != ':');
  }
  return 0;
}
