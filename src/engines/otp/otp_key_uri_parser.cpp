// Reading an otpauth:// key URI back, as an authenticator app reads the QR
// code of an enrolment: the label, the secret and the code's parameters.
// The URI comes from outside (a scanned image, a pasted text), so every part
// is checked and each refusal names what was wrong.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevimo/otp.h"
#include "common/hex.h"

namespace brevimo {
namespace otp {
namespace {

constexpr std::string_view kScheme = "otpauth://";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// PercentDecode undoes RFC 3986, section 2.1: "%" and two hexadecimal
// digits stand for one byte. Nothing for a "%" without two digits, or for a
// decoded control character, which would reach a terminal when printed.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (IsControl(c)) return std::nullopt;
    decoded += c;
  }
  return decoded;
}

// IsDisplayOnly tells whether a parameter only changes how an app shows
// the entry (a picture, a colour), never the codes: such parameters are
// ignored and named in KeyUri::ignored_parameters.
constexpr char kDisplayOnlyNames[] = "image, icon and color";
bool IsDisplayOnly(std::string_view name) {
  return name == "image" || name == "icon" || name == "color";
}

// Ordinal is the English suffix of |n|: "st" for 1, "nd" for 2, "th" for 11.
const char* Ordinal(std::size_t n) {
  if (n % 100 >= 11 && n % 100 <= 13) return "th";
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// ParseUnsigned reads plain decimal digits (no sign, no blanks) within
// [min, max].
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t min,
                                           std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > max / 10) return std::nullopt;
    value *= 10;
    if (digit > max - value) return std::nullopt;
    value += digit;
  }
  if (value < min) return std::nullopt;
  return value;
}

// Parameter is one "name=value" of the query, the value still encoded.
struct Parameter {
  explicit Parameter(std::string_view parameter_name) : name(parameter_name) {}
  std::string_view name;
  std::string_view value;
  bool seen = false;
};

std::optional<KeyUri> Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<KeyUri> parse_key_uri(std::string_view uri, std::string* error) {
  for (const char c : uri) {
    if (IsControl(c) || c == ' ') {
      return Fail(error, "the URI holds a blank or a control character (spaces are written %20)");
    }
  }
  if (uri.size() < kScheme.size() || !EqualsIgnoringCase(uri.substr(0, kScheme.size()), kScheme)) {
    return Fail(error, "not an otpauth:// URI");
  }
  std::string_view rest = uri.substr(kScheme.size());
  if (rest.find('#') != std::string_view::npos) {
    return Fail(error, "a key URI has no fragment ('#')");
  }

  KeyUri key;
  const std::size_t slash = rest.find_first_of("/?");
  const std::string_view type = rest.substr(0, slash);
  if (EqualsIgnoringCase(type, "totp")) {
    key.type = OtpType::kTotp;
  } else if (EqualsIgnoringCase(type, "hotp")) {
    key.type = OtpType::kHotp;
  } else {
    // Not echoed: whatever stands there may be the secret, pasted wrongly.
    return Fail(error, "unknown type after otpauth:// (expected totp or hotp)");
  }
  if (slash == std::string_view::npos || rest[slash] != '/') {
    return Fail(error, "the URI has no label");
  }
  rest.remove_prefix(slash + 1);
  const std::size_t question = rest.find('?');
  if (question == std::string_view::npos) return Fail(error, "the URI has no parameters");

  // The label: "Issuer:Account" or "Account", its colon plain or encoded,
  // optional spaces before the account.
  const std::optional<std::string> label = PercentDecode(rest.substr(0, question));
  if (!label) return Fail(error, "bad percent escape or control character in the label");
  if (!is_label_text(*label)) {
    return Fail(error, "the label is not UTF-8 text without control characters");
  }
  const std::size_t colon = label->find(':');
  std::string label_issuer;
  std::string account = *label;
  if (colon != std::string::npos) {
    label_issuer = label->substr(0, colon);
    account = label->substr(colon + 1);
    account.erase(0, account.find_first_not_of(' '));
    if (label_issuer.empty()) return Fail(error, "the label's issuer before ':' is empty");
  }
  if (account.empty()) return Fail(error, "the label has no account");
  key.account = account;

  Parameter secret("secret"), issuer("issuer"), algorithm("algorithm"), digits("digits"),
      period("period"), counter("counter");
  std::vector<Parameter*> known = {&secret, &issuer, &algorithm, &digits};
  known.push_back(key.type == OtpType::kTotp ? &period : &counter);
  std::string_view query = rest.substr(question + 1);
  std::size_t position = 0;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;  // "a=1&&b=2", or a trailing '&'
    ++position;
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    Parameter* parameter = nullptr;
    for (Parameter* candidate : known) {
      if (candidate->name == name) parameter = candidate;
    }
    if (parameter == nullptr) {
      if (name == "period" || name == "counter") {
        return Fail(error, "parameter '" + std::string(name) + "' does not go with " +
                               std::string(key.type == OtpType::kTotp ? "totp" : "hotp"));
      }
      if (IsDisplayOnly(name)) {
        bool named = false;
        for (const std::string& ignored : key.ignored_parameters) named = named || ignored == name;
        if (!named) key.ignored_parameters.emplace_back(name);
        continue;
      }
      // The name is not echoed: a secret pasted without "secret=" would be
      // shown on the screen and kept in logs.
      return Fail(error, "unknown parameter, the " + std::to_string(position) + Ordinal(position) +
                             " (not shown, as it may hold the secret; known: secret, issuer, "
                             "algorithm, digits, period or counter, and the ignored " +
                             kDisplayOnlyNames + ")");
    }
    if (parameter->seen) return Fail(error, "parameter '" + std::string(name) + "' given twice");
    if (equals == std::string_view::npos || equals + 1 == pair.size()) {
      return Fail(error, "parameter '" + std::string(name) + "' is empty");
    }
    parameter->seen = true;
    parameter->value = pair.substr(equals + 1);
  }

  // secret: Base32, decoded to check it and written back canonically.
  if (!secret.seen) return Fail(error, "parameter 'secret' is missing");
  const std::optional<std::string> secret_text = PercentDecode(secret.value);
  std::optional<std::vector<std::uint8_t>> secret_bytes;
  if (secret_text) secret_bytes = base32_decode(*secret_text);
  if (!secret_bytes || secret_bytes->empty()) {
    return Fail(error, "parameter 'secret' is not Base32 (letters A to Z, digits 2 to 7)");
  }
  key.secret = base32_encode(secret_bytes->data(), secret_bytes->size());

  if (issuer.seen) {
    const std::optional<std::string> decoded = PercentDecode(issuer.value);
    if (!decoded || !is_label_text(*decoded)) {
      return Fail(error,
                  "parameter 'issuer' has a bad percent escape, a control character or is not "
                  "UTF-8");
    }
    if (!label_issuer.empty() && *decoded != label_issuer) {
      return Fail(error, "parameter 'issuer' ('" + *decoded + "') differs from the label's ('" +
                             label_issuer + "')");
    }
    key.issuer = *decoded;
  } else {
    key.issuer = label_issuer;
  }

  if (algorithm.seen) {
    const std::optional<OtpAlgorithm> parsed = parse_algorithm(algorithm.value);
    if (!parsed) return Fail(error, "parameter 'algorithm' is not SHA1, SHA256 or SHA512");
    key.algorithm = *parsed;
  }
  if (digits.seen) {
    const std::optional<std::uint64_t> parsed = ParseUnsigned(digits.value, 6, 8);
    if (!parsed) return Fail(error, "parameter 'digits' is not 6, 7 or 8");
    key.digits = static_cast<int>(*parsed);
  }
  if (key.type == OtpType::kTotp && period.seen) {
    const std::optional<std::uint64_t> parsed =
        ParseUnsigned(period.value, 1, std::numeric_limits<std::int64_t>::max());
    if (!parsed) return Fail(error, "parameter 'period' is not a whole number of seconds from 1");
    key.period = static_cast<std::int64_t>(*parsed);
  }
  if (key.type == OtpType::kHotp) {
    if (!counter.seen) return Fail(error, "parameter 'counter' is missing (hotp needs it)");
    const std::optional<std::uint64_t> parsed =
        ParseUnsigned(counter.value, 0, std::numeric_limits<std::uint64_t>::max());
    if (!parsed) return Fail(error, "parameter 'counter' is not a whole number from 0 to 2^64-1");
    key.counter = *parsed;
  }
  return key;
}

}  // namespace otp
}  // namespace brevimo
