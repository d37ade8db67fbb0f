// The file name of an imported enrolment record, made from its issuer and
// account so that a folder of records reads as a list of accounts, and made
// safe for any file system.
#ifndef BREVIMO_TOOL_OTP_RECORD_NAME_H_
#define BREVIMO_TOOL_OTP_RECORD_NAME_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace brevimo_tool {

// The longest name made, in bytes: far below the 255 of common file
// systems, with room for a number after it.
inline constexpr std::size_t kLongestRecordName = 100;

// RecordName returns "ISSUER_ACCOUNT", or "ACCOUNT" without an issuer, made
// safe: every character that some file system or shell treats apart (a
// control character, a blank, / \ : * ? " < > |) becomes '_', as does a
// '.' or '-' at the start (no hidden file, no "..", nothing read as an
// option) and a '.' at the end (Windows drops it); a name Windows keeps for
// a device (CON, NUL, COM1...) gets '_' before it; the name is cut to
// kLongestRecordName bytes on a UTF-8 character's boundary; an empty one is
// "account". |issuer| and |account| are UTF-8 text.
std::string RecordName(std::string_view issuer, std::string_view account);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_OTP_RECORD_NAME_H_
