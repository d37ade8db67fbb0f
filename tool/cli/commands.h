// The tool's commands. Each takes the arguments after its name, reports
// errors itself and returns the exit status.
#ifndef BREVIMO_TOOL_COMMANDS_H_
#define BREVIMO_TOOL_COMMANDS_H_

#include "cli/command_line.h"

namespace brevimo_tool {

ExitStatus RunSha256(const Arguments& args);      // brevimo sha256
ExitStatus RunSha256sum(const Arguments& args);   // brevimo sha256, started as sha256sum
ExitStatus RunHmacSha256(const Arguments& args);  // brevimo hmac-sha256
ExitStatus RunPassword(const Arguments& args);    // brevimo password hash|verify
ExitStatus RunOtp(const Arguments& args);         // brevimo otp new|show|import|code|verify
ExitStatus RunToken(const Arguments& args);       // brevimo token new|verify

// Subcommands in files of their own, dispatched by their group.
ExitStatus RunOtpNew(const Arguments& args);     // brevimo otp new
ExitStatus RunOtpShow(const Arguments& args);    // brevimo otp show
ExitStatus RunOtpImport(const Arguments& args);  // brevimo otp import

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMANDS_H_
