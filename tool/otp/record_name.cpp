// Safe file names for records.
#include "tool/otp/record_name.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace brevimo_tool {
namespace {

bool SetApart(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7f) return true;
  return std::string_view(" /\\:*?\"<>|").find(c) != std::string_view::npos;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// IsDeviceName tells whether |stem| (the name before its first '.') is one
// that Windows keeps for a device, in any letter case.
bool IsDeviceName(std::string_view stem) {
  std::string upper;
  for (const char c : stem) upper += Upper(c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

std::string RecordName(std::string_view issuer, std::string_view account) {
  std::string name =
      issuer.empty() ? std::string(account) : std::string(issuer) + "_" + std::string(account);
  for (char& c : name) {
    if (SetApart(c)) c = '_';
  }
  if (name.size() > kLongestRecordName) {
    std::size_t end = kLongestRecordName;
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0u) == 0x80u) --end;
    name.resize(end);
  }
  if (name.empty()) return "account";
  if (name.front() == '.' || name.front() == '-') name.front() = '_';
  if (name.back() == '.') name.back() = '_';
  if (IsDeviceName(std::string_view(name).substr(0, name.find('.')))) name.insert(0, "_");
  return name;
}

}  // namespace brevimo_tool
