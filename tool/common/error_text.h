// The texts of the system's errors in the tool's messages.
#ifndef BREVIMO_TOOL_COMMON_ERROR_TEXT_H_
#define BREVIMO_TOOL_COMMON_ERROR_TEXT_H_

#include <string>

namespace brevimo_tool {

// ErrorText returns the system's text for an errno value ("No such file or
// directory"). The last text is kept: a run that fails the same way on
// many files looks it up once. The thread that reports is the only one
// that asks.
const std::string& ErrorText(int error_number);

// ClosedStandardInputError returns the message that ends a run which read
// standard input though it was closed when the program started, as
// sha256sum ends it ("standard input: Bad file descriptor"); "" when
// standard input was open.
std::string ClosedStandardInputError();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMON_ERROR_TEXT_H_
