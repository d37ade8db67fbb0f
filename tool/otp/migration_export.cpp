// Reading an authenticator app's export: the URI, its base64 and the
// protocol-buffers wire format of its message.
#include "tool/otp/migration_export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"
#include "tool/common/base64.h"
#include "tool/common/hex.h"
#include "tool/common/wipe.h"

namespace brevimo_tool {
namespace {

namespace otp = brevimo::otp;

constexpr std::string_view kScheme = "otpauth-migration:";
constexpr std::string_view kPrefix = "otpauth-migration://offline?";

// The wire types of the protocol-buffers encoding.
constexpr int kVarint = 0;
constexpr int kFixed64 = 1;
constexpr int kLengthDelimited = 2;
constexpr int kFixed32 = 5;

// The fields of the payload and of its account messages.
constexpr std::uint64_t kPayloadAccount = 1;  // the batch fields, 2 to 5, are passed over
constexpr std::uint64_t kAccountSecret = 1;
constexpr std::uint64_t kAccountName = 2;
constexpr std::uint64_t kAccountIssuer = 3;
constexpr std::uint64_t kAccountAlgorithm = 4;
constexpr std::uint64_t kAccountDigits = 5;
constexpr std::uint64_t kAccountType = 6;
constexpr std::uint64_t kAccountCounter = 7;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Ordinal is "1st", "2nd", "3rd", "4th", ..., "11th".
std::string Ordinal(std::size_t n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    suffix = n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  }
  return std::to_string(n) + suffix;
}

// Field is one field of a message: its number, its wire type and its value,
// a number or the bytes of a length-delimited field.
struct Field {
  std::uint64_t number = 0;
  int wire_type = 0;
  std::uint64_t value = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

// WireReader reads the fields of one message, in order.
class WireReader {
 public:
  WireReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return at_ == size_; }

  // Next reads the next field. False on a truncated or malformed one, or a
  // group (wire types 3 and 4, long retired).
  bool Next(Field& field) {
    std::uint64_t key = 0;
    if (!ReadVarint(key)) return false;
    field.number = key >> 3;
    field.wire_type = static_cast<int>(key & 7u);
    if (field.number == 0) return false;
    switch (field.wire_type) {
      case kVarint:
        return ReadVarint(field.value);
      case kFixed64:
        return Skip(8);
      case kFixed32:
        return Skip(4);
      case kLengthDelimited:
        if (!ReadVarint(field.value) || field.value > size_ - at_) return false;
        field.bytes = data_ + at_;
        field.size = static_cast<std::size_t>(field.value);
        at_ += field.size;
        return true;
      default:
        return false;
    }
  }

 private:
  // ReadVarint reads a base-128 number of at most 64 bits, low groups first.
  bool ReadVarint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == size_) return false;
      const std::uint8_t byte = data_[at_++];
      if (shift == 63 && byte > 1) return false;  // beyond 64 bits
      value |= std::uint64_t{byte & 0x7fu} << shift;
      if ((byte & 0x80u) == 0) return true;
    }
    return false;
  }

  bool Skip(std::size_t count) {
    if (count > size_ - at_) return false;
    at_ += count;
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// RawAccount is an account message as read, before it is judged.
struct RawAccount {
  std::vector<std::uint8_t> secret;
  std::string name;
  std::string issuer;
  std::uint64_t algorithm = 0;
  std::uint64_t digits = 0;
  std::uint64_t type = 0;
  std::uint64_t counter = 0;
  ~RawAccount() { Wipe(secret); }
};

// ReadAccount reads an account message into |account|; a field's last
// value counts, as in the wire format's own rules.
bool ReadAccount(const Field& message, RawAccount& account, std::string& error) {
  WireReader reader(message.bytes, message.size);
  while (!reader.AtEnd()) {
    Field field;
    if (!reader.Next(field)) {
      error = "a field is cut short or malformed";
      return false;
    }
    const bool bytes = field.wire_type == kLengthDelimited;
    const bool number = field.wire_type == kVarint;
    switch (field.number) {
      case kAccountSecret:
      case kAccountName:
      case kAccountIssuer:
        if (!bytes) {
          error = "field " + std::to_string(field.number) + " is not of bytes";
          return false;
        }
        if (field.number == kAccountSecret) {
          Wipe(account.secret);
          account.secret.assign(field.bytes, field.bytes + field.size);
        } else {
          (field.number == kAccountName ? account.name : account.issuer)
              .assign(reinterpret_cast<const char*>(field.bytes), field.size);
        }
        break;
      case kAccountAlgorithm:
      case kAccountDigits:
      case kAccountType:
      case kAccountCounter:
        if (!number) {
          error = "field " + std::to_string(field.number) + " is not a number";
          return false;
        }
        (field.number == kAccountAlgorithm ? account.algorithm
         : field.number == kAccountDigits  ? account.digits
         : field.number == kAccountType    ? account.type
                                           : account.counter) = field.value;
        break;
      default:
        break;  // unknown fields are passed over
    }
  }
  return true;
}

// Judge turns |raw| into the enrolment it stands for. False, with |error|
// set, when no standard code can be made from it.
bool Judge(const RawAccount& raw, otp::KeyUri& key, std::string& error) {
  if (raw.secret.empty()) {
    error = "has no secret";
    return false;
  }
  if (!otp::is_label_text(raw.name) || !otp::is_label_text(raw.issuer)) {
    error = "has a name or an issuer that is not UTF-8 text without control characters";
    return false;
  }
  // The name is "ISSUER:ACCOUNT" or "ACCOUNT", as a key URI's label.
  key.issuer = raw.issuer;
  key.account = raw.name;
  const std::size_t colon = raw.name.find(':');
  if (colon != std::string::npos &&
      (key.issuer.empty() || raw.name.compare(0, colon, key.issuer) == 0)) {
    if (key.issuer.empty()) key.issuer = raw.name.substr(0, colon);
    key.account = raw.name.substr(colon + 1);
    key.account.erase(0, key.account.find_first_not_of(' '));
  }
  if (key.account.empty()) {
    error = "has no account name";
    return false;
  }
  switch (raw.algorithm) {
    case 0:  // unspecified: SHA-1, as in a key URI
    case 1:
      key.algorithm = otp::OtpAlgorithm::kSha1;
      break;
    case 2:
      key.algorithm = otp::OtpAlgorithm::kSha256;
      break;
    case 3:
      key.algorithm = otp::OtpAlgorithm::kSha512;
      break;
    case 4:
      error = "uses MD5, which no standard code takes";
      return false;
    default:
      error = "has an unknown algorithm (" + std::to_string(raw.algorithm) + ")";
      return false;
  }
  if (raw.digits > 2) {
    error = "has an unknown number of digits (" + std::to_string(raw.digits) + ")";
    return false;
  }
  key.digits = raw.digits == 2 ? 8 : 6;  // 0, unspecified, and 1 are six
  if (raw.type > 2) {
    error = "has an unknown type (" + std::to_string(raw.type) + ")";
    return false;
  }
  key.type = raw.type == 1 ? otp::OtpType::kHotp : otp::OtpType::kTotp;
  key.counter = key.type == otp::OtpType::kHotp ? raw.counter : 0;
  key.period = 30;  // not carried
  key.secret = otp::base32_encode(raw.secret.data(), raw.secret.size());
  return true;
}

// PercentDecode undoes the URI's percent escapes; nothing for a '%' without
// two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        Wipe(decoded);
        return std::nullopt;
      }
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    decoded += c;
  }
  return decoded;
}

}  // namespace

bool IsMigrationUri(std::string_view text) { return StartsIgnoringCase(text, kScheme); }

std::optional<std::vector<otp::KeyUri>> DecodeMigrationPayload(const std::uint8_t* data,
                                                               std::size_t size,
                                                               std::string& error) {
  std::vector<otp::KeyUri> keys;
  const auto fail = [&keys, &error](std::string reason) {
    for (otp::KeyUri& key : keys) Wipe(key.secret);
    error = std::move(reason);
    return std::nullopt;
  };
  WireReader reader(data, size);
  while (!reader.AtEnd()) {
    Field field;
    if (!reader.Next(field)) {
      return fail("the export's data is not an export: a field is cut short");
    }
    if (field.number != kPayloadAccount) continue;  // the batch fields, and unknown ones
    const std::string which = "the " + Ordinal(keys.size() + 1) + " account of the export";
    if (field.wire_type != kLengthDelimited) return fail(which + " is not a message");
    RawAccount raw;
    std::string reason;
    if (!ReadAccount(field, raw, reason)) return fail(reason.insert(0, which + ": "));
    otp::KeyUri key;
    if (!Judge(raw, key, reason)) {
      Wipe(key.secret);
      return fail(reason.insert(0, which + " "));
    }
    keys.push_back(std::move(key));
  }
  if (keys.empty()) return fail("the export holds no account");
  return keys;
}

std::optional<std::vector<otp::KeyUri>> DecodeMigrationUri(std::string_view text,
                                                           std::string& error) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) {
      error = "the export holds a blank or a control character";
      return std::nullopt;
    }
  }
  if (!StartsIgnoringCase(text, kPrefix)) {
    error = "not an authenticator export (expected otpauth-migration://offline?data=...)";
    return std::nullopt;
  }
  std::string_view query = text.substr(kPrefix.size());
  if (query.find('#') != std::string_view::npos) {
    error = "an export has no fragment ('#')";
    return std::nullopt;
  }
  std::optional<std::string_view> data;
  std::size_t position = 0;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    ++position;
    if (pair.compare(0, 5, "data=") != 0) {
      // Not echoed: whatever stands there may be the data, pasted wrongly.
      error = "unknown parameter in the export, the " + Ordinal(position) + " (only data is known)";
      return std::nullopt;
    }
    if (data) {
      error = "parameter 'data' given twice";
      return std::nullopt;
    }
    data = pair.substr(5);
  }
  if (!data || data->empty()) {
    error = "the export has no data";
    return std::nullopt;
  }
  std::optional<std::string> base64 = PercentDecode(*data);
  std::optional<std::vector<std::uint8_t>> payload;
  if (base64) {
    payload = Base64Decode(*base64, Base64Alphabet::kStandard);
    Wipe(*base64);
  }
  if (!payload) {
    error = "the export's data is not base64";
    return std::nullopt;
  }
  std::optional<std::vector<otp::KeyUri>> keys =
      DecodeMigrationPayload(payload->data(), payload->size(), error);
  Wipe(*payload);
  return keys;
}

}  // namespace brevimo_tool
