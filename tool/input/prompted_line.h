// One line of standard input, typed at a prompt with the echo off when it
// is a terminal: a password, a URI or a token.
#ifndef BREVIMO_TOOL_INPUT_PROMPTED_LINE_H_
#define BREVIMO_TOOL_INPUT_PROMPTED_LINE_H_

#include <optional>
#include <string>

namespace brevimo_tool {

// ReadLine returns one line of standard input without its line end ("\n"
// or "\r\n"); nothing after the line is read. When standard input is a
// terminal it first writes |prompt| to standard error and reads with echo
// off (the typed text is a secret); Ctrl-C there puts the echo back before
// the program ends (HiddenInput). Fails, with |error| set, at the end of
// input before any character, or on a line longer than kSecretFileLimit.
// The caller wipes the line when done with it (tool/common/wipe.h).
std::optional<std::string> ReadLine(const char* prompt, std::string& error);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_PROMPTED_LINE_H_
