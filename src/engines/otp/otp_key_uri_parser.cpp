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
#include "engines/common/hex.h"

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
// the entry (a picture, a colour, whether it asks to unlock first), never
// the codes: such parameters are ignored and named in
// KeyUri::ignored_parameters.
constexpr char kDisplayOnlyNames[] = "image, icon, color and lock";
bool IsDisplayOnly(std::string_view name) {
  return name == "image" || name == "icon" || name == "color" || name == "lock";
}

// IsPlainWord tells whether an unknown parameter's name may be shown: a
// short word of lower-case letters ('-' and '_' allowed). A secret pasted
// without "secret=" is never one: Base32 is written in one case, and even
// in lower case 80 bits take 16 characters, nearly always with a digit.
constexpr std::size_t kLongestPlainWord = 12;
bool IsPlainWord(std::string_view name) {
  if (name.empty() || name.size() > kLongestPlainWord) return false;
  for (const char c : name) {
    if ((c < 'a' || c > 'z') && c != '-' && c != '_') return false;
  }
  return true;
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

// Parameters are the query's parameters that make the codes, each given at
// most once.
struct Parameters {
  Parameter secret{"secret"};
  Parameter issuer{"issuer"};
  Parameter algorithm{"algorithm"};
  Parameter digits{"digits"};
  Parameter period{"period"};    // TOTP only
  Parameter counter{"counter"};  // HOTP only
};

// Label is the label's issuer ("" when it names none) and account.
struct Label {
  std::string issuer;
  std::string account;
};

// Failure is the reason a phase refused the URI; empty while all is well.
using Failure = std::string;

std::optional<KeyUri> Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return std::nullopt;
}

// ReadScheme reads "otpauth://TYPE/" into |type| and leaves in |rest| what
// follows the slash: the label and the query.
Failure ReadScheme(std::string_view uri, OtpType& type, std::string_view& rest) {
  for (const char c : uri) {
    if (IsControl(c) || c == ' ') {
      return "the URI holds a blank or a control character (spaces are written %20)";
    }
  }
  if (uri.size() < kScheme.size() || !EqualsIgnoringCase(uri.substr(0, kScheme.size()), kScheme)) {
    return "not an otpauth:// URI";
  }
  rest = uri.substr(kScheme.size());
  if (rest.find('#') != std::string_view::npos) return "a key URI has no fragment ('#')";
  const std::size_t slash = rest.find_first_of("/?");
  const std::string_view name = rest.substr(0, slash);
  if (EqualsIgnoringCase(name, "totp")) {
    type = OtpType::kTotp;
  } else if (EqualsIgnoringCase(name, "hotp")) {
    type = OtpType::kHotp;
  } else {
    // Not echoed: whatever stands there may be the secret, pasted wrongly.
    return "unknown type after otpauth:// (expected totp or hotp)";
  }
  if (slash == std::string_view::npos || rest[slash] != '/') return "the URI has no label";
  rest.remove_prefix(slash + 1);
  return {};
}

// ReadLabel reads the label, "Issuer:Account" or "Account", its colon plain
// or encoded, optional spaces before the account.
Failure ReadLabel(std::string_view encoded, Label& label) {
  const std::optional<std::string> text = PercentDecode(encoded);
  if (!text) return "bad percent escape or control character in the label";
  if (!is_label_text(*text)) return "the label is not UTF-8 text without control characters";
  const std::size_t colon = text->find(':');
  label.account = *text;
  if (colon != std::string::npos) {
    label.issuer = text->substr(0, colon);
    label.account = text->substr(colon + 1);
    label.account.erase(0, label.account.find_first_not_of(' '));
    if (label.issuer.empty()) return "the label's issuer before ':' is empty";
  }
  if (label.account.empty()) return "the label has no account";
  return {};
}

// ReadQuery splits the query into |parameters|, naming the display-only
// ones it passes over in |ignored|. Refuses a parameter given twice, an
// empty one, and one it does not know.
Failure ReadQuery(std::string_view query, OtpType type, Parameters& parameters,
                  std::vector<std::string>& ignored) {
  std::vector<Parameter*> known = {&parameters.secret, &parameters.issuer, &parameters.algorithm,
                                   &parameters.digits};
  known.push_back(type == OtpType::kTotp ? &parameters.period : &parameters.counter);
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
        return "parameter '" + std::string(name) + "' does not go with " +
               std::string(type == OtpType::kTotp ? "totp" : "hotp");
      }
      if (IsDisplayOnly(name)) {
        bool named = false;
        for (const std::string& seen : ignored) named = named || seen == name;
        if (!named) ignored.emplace_back(name);
        continue;
      }
      const std::string known_names =
          "known: secret, issuer, algorithm, digits, period or "
          "counter, and the ignored " +
          std::string(kDisplayOnlyNames);
      // Only a plain word is echoed, never its value: a secret pasted
      // without "secret=" would be shown on the screen and kept in logs.
      if (IsPlainWord(name)) {
        return "unknown parameter '" + std::string(name) + "', the " + std::to_string(position) +
               Ordinal(position) + " (" + known_names + ")";
      }
      return "unknown parameter, the " + std::to_string(position) + Ordinal(position) +
             " (not shown, as it may hold the secret; " + known_names + ")";
    }
    if (parameter->seen) return "parameter '" + std::string(name) + "' given twice";
    if (equals == std::string_view::npos || equals + 1 == pair.size()) {
      return "parameter '" + std::string(name) + "' is empty";
    }
    parameter->seen = true;
    parameter->value = pair.substr(equals + 1);
  }
  return {};
}

// ReadValues checks the parameters' values and writes them, with the
// label's, into |key|.
Failure ReadValues(const Parameters& parameters, const Label& label, KeyUri& key) {
  key.account = label.account;

  // secret: Base32, decoded to check it and written back canonically.
  if (!parameters.secret.seen) return "parameter 'secret' is missing";
  const std::optional<std::string> secret_text = PercentDecode(parameters.secret.value);
  std::optional<std::vector<std::uint8_t>> secret_bytes;
  if (secret_text) secret_bytes = base32_decode(*secret_text);
  if (!secret_bytes || secret_bytes->empty()) {
    return "parameter 'secret' is not Base32 (letters A to Z, digits 2 to 7)";
  }
  key.secret = base32_encode(secret_bytes->data(), secret_bytes->size());

  key.issuer = label.issuer;
  if (parameters.issuer.seen) {
    const std::optional<std::string> decoded = PercentDecode(parameters.issuer.value);
    if (!decoded || !is_label_text(*decoded)) {
      return "parameter 'issuer' has a bad percent escape, a control character or is not UTF-8";
    }
    if (!label.issuer.empty() && *decoded != label.issuer) {
      return "parameter 'issuer' ('" + *decoded + "') differs from the label's ('" + label.issuer +
             "')";
    }
    key.issuer = *decoded;
  }

  if (parameters.algorithm.seen) {
    const std::optional<OtpAlgorithm> parsed = parse_algorithm(parameters.algorithm.value);
    if (!parsed) return "parameter 'algorithm' is not SHA1, SHA256 or SHA512";
    key.algorithm = *parsed;
  }
  if (parameters.digits.seen) {
    const std::optional<std::uint64_t> parsed = ParseUnsigned(parameters.digits.value, 6, 8);
    if (!parsed) return "parameter 'digits' is not 6, 7 or 8";
    key.digits = static_cast<int>(*parsed);
  }
  if (key.type == OtpType::kTotp && parameters.period.seen) {
    const std::optional<std::uint64_t> parsed =
        ParseUnsigned(parameters.period.value, 1, std::numeric_limits<std::int64_t>::max());
    if (!parsed) return "parameter 'period' is not a whole number of seconds from 1";
    key.period = static_cast<std::int64_t>(*parsed);
  }
  if (key.type == OtpType::kHotp) {
    if (!parameters.counter.seen) return "parameter 'counter' is missing (hotp needs it)";
    const std::optional<std::uint64_t> parsed =
        ParseUnsigned(parameters.counter.value, 0, std::numeric_limits<std::uint64_t>::max());
    if (!parsed) return "parameter 'counter' is not a whole number from 0 to 2^64-1";
    key.counter = *parsed;
  }
  return {};
}

}  // namespace

std::optional<KeyUri> parse_key_uri(std::string_view uri, std::string* error) {
  KeyUri key;
  std::string_view rest;
  Failure failure = ReadScheme(uri, key.type, rest);
  if (!failure.empty()) return Fail(error, std::move(failure));
  const std::size_t question = rest.find('?');
  if (question == std::string_view::npos) return Fail(error, "the URI has no parameters");
  Label label;
  failure = ReadLabel(rest.substr(0, question), label);
  if (!failure.empty()) return Fail(error, std::move(failure));
  Parameters parameters;
  failure = ReadQuery(rest.substr(question + 1), key.type, parameters, key.ignored_parameters);
  if (!failure.empty()) return Fail(error, std::move(failure));
  failure = ReadValues(parameters, label, key);
  if (!failure.empty()) return Fail(error, std::move(failure));
  return key;
}

}  // namespace otp
}  // namespace brevimo
