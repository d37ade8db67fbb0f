// Writing the tool's output: results on standard output, messages on
// standard error prefixed with the program's name ("brevimo: ").
#ifndef BREVIMO_TOOL_CLI_OUTPUT_H_
#define BREVIMO_TOOL_CLI_OUTPUT_H_

#include <string>
#include <string_view>

#include "tool/cli/command_line.h"

namespace brevimo_tool {

// Print writes |text| to standard output as it stands.
void Print(std::string_view text);

// FlushOutput writes out what standard output holds, so that a reader of
// it sees every result so far (before a read that may block).
void FlushOutput();

// FinishOutput writes out what standard output holds and tells whether
// everything written to it arrived.
bool FinishOutput();

// ReportError writes "brevimo: <message>\n" to standard error, after
// flushing standard output, so that with both streams on one file ("> log
// 2>&1") each message sits beside the output it concerns, as with GNU
// programs.
void ReportError(std::string_view message);

// SetProgramName sets the name that starts every message: "brevimo", or
// "sha256sum" when the program was started under that name. |name| must
// live to the end of the run (a literal).
void SetProgramName(const char* name);

// UsageError reports a usage error of |command| ("brevimo otp code"),
// pointing to its help, and returns ExitStatus::kBadInput.
ExitStatus UsageError(std::string_view command, std::string_view message);

// InputError reports |message|, an error of the input (a file, a secret, a
// value), and returns ExitStatus::kBadInput. The tool's helpers return
// their errors; the command that called them reports each through
// UsageError or InputError, once.
ExitStatus InputError(std::string_view message);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CLI_OUTPUT_H_
