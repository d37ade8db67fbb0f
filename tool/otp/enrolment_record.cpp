// Enrolment records read and written, and the settings of a secret file.
#include "tool/otp/enrolment_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"
#include "tool/common/hex.h"
#include "tool/common/wipe.h"
#include "tool/input/whole_file.h"
#include "tool/otp/otp_options.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;

// IsRecordText compares this against text lower-cased letter by letter, so it must stay all
// lower-case.
constexpr std::string_view kRecordStart = "otpauth:";

// PercentEncode writes every byte outside the unreserved set of RFC 3986,
// section 2.3, as "%" and two upper-case hexadecimal digits, as key_uri
// does.
std::string PercentEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += c;
    } else {
      // The byte is taken unsigned so that the shift and mask give two digits from 0 to 15 even
      // for bytes above 0x7F; a space, 0x20, becomes "%20", and each byte of a multi-byte UTF-8
      // character gets its own escape.
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 15u];
    }
  }
  return encoded;
}

bool HasColon(const std::string& text) { return text.find(':') != std::string::npos; }

std::string TypeName(otp::OtpType type) { return type == otp::OtpType::kHotp ? "HOTP" : "TOTP"; }

}  // namespace

bool IsRecordText(std::string_view text) {
  if (text.size() < kRecordStart.size()) return false;
  for (std::size_t i = 0; i < kRecordStart.size(); ++i) {
    const char c = text[i];
    // Only the text's letters are lowered, so "OTPAUTH:" and "OtpAuth:" both match, while a text
    // shorter than the prefix was refused above.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kRecordStart[i]) {
      return false;
    }
  }
  return true;
}

std::optional<otp::KeyUri> ReadRecord(std::string_view text, std::string& error) {
  // The caller has already removed the final line end, so any newline left means a second line.
  if (text.find('\n') != std::string_view::npos) {
    error = "a record is one line, the key URI, and this file has more";
    return std::nullopt;
  }
  std::optional<otp::KeyUri> key = otp::parse_key_uri(text, &error);
  // Dropping these leaves only the settings RecordUri writes back.
  if (key) key->ignored_parameters.clear();
  return key;
}

std::optional<std::string> RecordUri(const otp::KeyUri& key, std::string& error) {
  // Readers drop the blanks after the label's colon: an account that
  // starts with one keeps it only in a label of its own.
  const bool issuer_in_label =
      !key.issuer.empty() && !HasColon(key.issuer) && key.account.rfind(' ', 0) != 0;
  // An empty account, or one holding ':' with no issuer that can go before it, cannot be written
  // so that it reads back the same.
  if (key.account.empty() || (!issuer_in_label && HasColon(key.account))) {
    error = "no record can keep the account '" + key.account +
            "': it holds ':' and there is no issuer without one to put before it";
    return std::nullopt;
  }
  // With an issuer in the label but a ':' in the account, this path is skipped and the hand-built
  // form below puts the issuer before the account.
  if (issuer_in_label && !HasColon(key.account)) {
    otp::KeyUriOptions options{key.issuer, key.account, key.secret, key.algorithm,
                               key.digits, key.period,  key.type,   key.counter};
    std::optional<std::string> uri = otp::key_uri(options);
    // options holds its own copy of the secret, so that copy is wiped here as well.
    Wipe(options.secret);
    if (!uri) error = "these values make no valid key URI";
    return uri;
  }
  // key_uri's form, with a label that reads back as |key|: the issuer goes
  // before the account only when neither stands in the other's way.
  std::optional<std::vector<std::uint8_t>> secret = otp::base32_decode(key.secret);
  // key_uri is not used on this path, so its limits are checked here: a non-empty decoded secret,
  // 6 to 8 digits and a period of at least 1.
  if (!secret || secret->empty() || key.digits < 6 || key.digits > 8 || key.period < 1) {
    if (secret) Wipe(*secret);
    error = "these values make no valid key URI";
    return std::nullopt;
  }
  // The secret is encoded again from its bytes, so the URI holds the encoder's form rather than
  // the record's spelling.
  std::string canonical = otp::base32_encode(secret->data(), secret->size());
  Wipe(*secret);
  const bool hotp = key.type == otp::OtpType::kHotp;
  std::string uri = std::string(hotp ? "otpauth://hotp/" : "otpauth://totp/") +
                    (issuer_in_label ? PercentEncode(key.issuer) + ":" : "") +
                    PercentEncode(key.account) + "?secret=" + canonical;
  Wipe(canonical);
  // A non-empty issuer always gets its parameter, even when it is also in the label.
  if (!key.issuer.empty()) uri += "&issuer=" + PercentEncode(key.issuer);
  uri +=
      std::string("&algorithm=") + otp::algorithm_name(key.algorithm) +
      "&digits=" + std::to_string(key.digits) +
      (hotp ? "&counter=" + std::to_string(key.counter) : "&period=" + std::to_string(key.period));
  return uri;
}

SecretFile::~SecretFile() {
  // Copying is deleted, so these are the only copies of the secret the struct holds.
  Wipe(key);
  if (record) Wipe(record->secret);
}

std::optional<SecretFile> ReadSecretFileOf(const std::string& name, bool hex, std::string& error) {
  SecretFile file;
  std::optional<std::string> text = ReadSecretFile(name, error, &file.identity);
  if (!text) return std::nullopt;
  // The read text holds the secret, so it is wiped on every return below.
  const WipeOnExit wipe_text(*text);
  std::optional<std::vector<std::uint8_t>> bytes;
  // Records are recognised before any decoding, because their prefix is never valid Base32 or
  // hexadecimal.
  if (IsRecordText(*text)) {
    if (hex) {
      error = name + ": an enrolment record, not hexadecimal: --hex does not go with it";
      return std::nullopt;
    }
    file.record = ReadRecord(*text, error);
    if (!file.record) {
      error = name + ": not an enrolment record: " + error;
      return std::nullopt;
    }
    bytes = otp::base32_decode(file.record->secret);
  } else {
    bytes = hex ? HexDecode(*text) : otp::base32_decode(*text);
    if (!bytes) {
      error = name + (hex ? ": not hexadecimal (digits 0 to 9 and letters a to f, two per byte)"
                          : ": not Base32 (letters A to Z, digits 2 to 7, spaces, '=' padding), "
                            "nor an enrolment record (otpauth://...)");
      return std::nullopt;
    }
  }
  file.key = std::move(*bytes);
  // A record or a text that decodes to no bytes at all is refused here.
  if (file.key.empty()) {
    error = name + ": the secret is empty";
    return std::nullopt;
  }
  return file;
}

std::optional<otp::KeyUri> Settle(const SecretFile& file, const std::string& name,
                                  const GivenCode& given, std::string& error) {
  otp::KeyUri settled;
  if (file.record) {
    const otp::KeyUri& record = *file.record;
    const std::string type = TypeName(record.type);
    const std::string prefix = name + ": the record ";
    std::string why;
    // The checks run in this order and only the first contradiction is reported: a TOTP record
    // given both --hotp and a different --digits gets the --hotp message.
    if (given.hotp && record.type != otp::OtpType::kHotp) {
      why = prefix + "is " + type + "; --hotp contradicts it";
    } else if (given.counter && record.type != otp::OtpType::kHotp) {
      why = prefix + "is " + type + "; --counter " + std::to_string(*given.counter) +
            " contradicts it (counters are HOTP's)";
    } else if (given.period && record.type == otp::OtpType::kHotp) {
      why = prefix + "is HOTP; --period " + std::to_string(*given.period) +
            " contradicts it (periods are TOTP's)";
    } else if (given.digits && *given.digits != record.digits) {
      why = prefix + "has " + std::to_string(record.digits) + " digits; --digits " +
            std::to_string(*given.digits) + " contradicts it";
    } else if (given.algorithm && *given.algorithm != record.algorithm) {
      why = prefix + "has the algorithm " + otp::algorithm_name(record.algorithm) +
            "; --algorithm " + otp::algorithm_name(*given.algorithm) + " contradicts it";
    } else if (given.period && *given.period != record.period) {
      why = prefix + "has a period of " + std::to_string(record.period) + " seconds; --period " +
            std::to_string(*given.period) + " contradicts it";
    }
    if (!why.empty()) {
      error = why;
      return std::nullopt;
    }
    settled = record;
    // --counter is the one option that replaces the record's value instead of having to match it.
    settled.counter = given.counter.value_or(record.counter);
  } else {
    // --hotp and --counter must come together: --counter 5 alone gets "--counter goes with
    // --hotp".
    if (given.hotp != given.counter.has_value()) {
      error = given.hotp ? "--hotp needs --counter N" : "--counter goes with --hotp";
      return std::nullopt;
    }
    if (given.hotp && given.period) {
      error = "--hotp codes count events, not time: --period does not go with it";
      return std::nullopt;
    }
    settled.type = given.hotp ? otp::OtpType::kHotp : otp::OtpType::kTotp;
    settled.counter = given.counter.value_or(0);
    settled.digits = given.digits.value_or(static_cast<int>(kDefaultDigits));
    settled.algorithm = given.algorithm.value_or(otp::OtpAlgorithm::kSha1);
    settled.period = given.period.value_or(kDefaultPeriod);
  }
  // For a record, settled holds a copy of the record's secret, which is wiped before it is
  // replaced; for a bare secret it is still empty.
  Wipe(settled.secret);  // the record's copy
  // The secret always comes from the file's decoded bytes, whichever way the file was read.
  settled.secret = otp::base32_encode(file.key.data(), file.key.size());
  return settled;
}

}  // namespace brevimo_tool
