// The tool's commands, each declared once in the file of its group; the
// program's table of them is tool/command_table.cpp.
#ifndef BREVIMO_TOOL_COMMANDS_COMMANDS_H_
#define BREVIMO_TOOL_COMMANDS_COMMANDS_H_

#include "tool/cli/command.h"

namespace brevimo_tool {

extern const Command kSha256Command;      // brevimo sha256
extern const Command kHmacSha256Command;  // brevimo hmac-sha256
extern const Command kPasswordCommand;    // brevimo password hash|verify
extern const Command kOtpCommand;         // brevimo otp new|show|import|code|verify
extern const Command kTokenCommand;       // brevimo token new|verify

// The commands of the otp group in files of their own, listed by the group.
extern const Command kOtpNewCommand;     // brevimo otp new
extern const Command kOtpShowCommand;    // brevimo otp show
extern const Command kOtpImportCommand;  // brevimo otp import

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMANDS_COMMANDS_H_
