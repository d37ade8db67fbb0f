// brevimo token verify: checks a session token under the signing-key
// setting (BREVIMO_SESSION_SIGNING_KEY, or the built-in key) and shows what
// it carries.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "command_line.h"
#include "commands.h"
#include "input.h"
#include "output.h"

namespace brevimo_tool {
namespace {

constexpr char kHelp[] = R"(usage: brevimo token verify

Reads a session token ("user:role:company:issued:expires.signature") from
one line of standard input and checks its signature under the signing key:
the setting BREVIMO_SESSION_SIGNING_KEY when set and not empty, else the
built-in key. When the signature and shape are right it prints the user,
role, company, issue and expiry times; then "valid: yes" while the token
has not expired, else "valid: no".

Options:
  -h, --help    show this help

Exit status: 0 when the token is valid, 1 when it is not (a wrong signature
or shape, or expired), 2 on a usage error or when no token could be read.
)";

// UtcText returns "YYYY-MM-DD hh:mm:ss UTC" for seconds since the epoch in
// the proleptic Gregorian calendar, or "" outside the years 0 to 9999.
std::string UtcText(std::int64_t seconds) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t second_of_day = seconds % kSecondsPerDay;
  if (second_of_day < 0) {  // division truncated toward zero: floor it
    second_of_day += kSecondsPerDay;
    --days;
  }
  // Count from 0000-03-01, so that the leap day ends each 400-year era's
  // years; an era has 146097 days.
  const std::int64_t from_march = days + 719468;
  const std::int64_t era = (from_march >= 0 ? from_march : from_march - 146096) / 146097;
  const std::int64_t day_of_era = from_march - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 0 || year > 9999) return "";

  char text[32];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d UTC", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day),
                static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                static_cast<int>(second_of_day % 60));
  return text;
}

// TimeLine returns "<label>: <seconds> (<UTC text>)\n".
std::string TimeLine(const char* label, std::int64_t seconds) {
  const std::string utc = UtcText(seconds);
  return std::string(label) + ": " + std::to_string(seconds) +
         (utc.empty() ? "" : " (" + utc + ")") + "\n";
}

ExitStatus RunVerify(const Arguments& args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, {}, error);
  if (!options) return UsageError("brevimo token verify", error);
  if (!options->operands().empty()) {
    return UsageError("brevimo token verify", "unexpected argument '" +
                                                  options->operands().front() +
                                                  "' (the token is read from standard input)");
  }
  const std::optional<std::string> token = ReadLine("Token: ", error);
  if (!token) {
    ReportError("no token: " + error);
    return ExitStatus::kBadInput;
  }

  const brevimo::SessionPayload payload = brevimo::SecureAuthEngine::verify_session_token(*token);
  // A token whose signature or shape is wrong decodes to the empty payload;
  // only a decoded token has fields worth showing.
  const bool decoded = payload.valid || !payload.user_id.empty() || !payload.role.empty() ||
                       !payload.company_id.empty() || payload.issued_at != 0 ||
                       payload.expires_at != 0;
  std::string text;
  if (decoded) {
    text += "user: " + payload.user_id + "\n";
    text += "role: " + payload.role + "\n";
    text += "company: " + payload.company_id + "\n";
    text += TimeLine("issued", payload.issued_at);
    text += TimeLine("expires", payload.expires_at);
  }
  text += payload.valid ? "valid: yes\n" : "valid: no\n";
  Print(text);
  return payload.valid ? ExitStatus::kSuccess : ExitStatus::kCheckFailed;
}

}  // namespace

ExitStatus RunToken(const Arguments& args) {
  static const std::vector<Command> kCommands = {{"verify", RunVerify}};
  if (WantsHelp(args)) {
    Print(kHelp);
    return ExitStatus::kSuccess;
  }
  return Dispatch("brevimo token", kHelp, kCommands, args);
}

}  // namespace brevimo_tool
