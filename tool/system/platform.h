// What the tool needs from the operating system that differs between
// platforms, in one place: standard streams in binary mode, the command line
// and file names in UTF-8, terminal colour, and the number of CPUs the
// process may use. The terminal's echo is hidden_input.h's; the files the
// tool writes go through the file layer (files/).
#ifndef BREVIMO_TOOL_PLATFORM_H_
#define BREVIMO_TOOL_PLATFORM_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "system/hidden_input.h"

namespace brevimo_tool {

// StandardStreams sets up the standard streams for the run: standard input,
// output and error in binary mode, so that bytes pass unchanged and lines
// end in "\n" on every platform, and a Windows console showing UTF-8.
// Standard input is unbuffered: the tool reads files in large chunks of its
// own, and a password line then leaves no copy in a stdio buffer. When
// it ends it puts back the console settings that it or EnableColour changed
// (a console outlives the program). One object, in main, for the whole run.
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();  // NOLINT(performance-trivially-destructible): not on Windows
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;
};

// CommandLineArguments returns the arguments after the program name, in
// UTF-8 (on Windows read from the wide command line, whatever the code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// OpenFile opens the file named |utf8_name| with a binary fopen |mode|
// ("rb" or "wb"). Null on failure, with errno set.
std::FILE* OpenFile(const std::string& utf8_name, const char* mode);

// IsTerminal tells whether |stream| is an interactive terminal.
bool IsTerminal(std::FILE* stream);

// EnableColour tells whether ANSI colour codes written to standard output
// reach a terminal that shows them, turning them on where a console needs
// it. False when standard output is not a terminal, or NO_COLOR is set.
bool EnableColour();

// BrokenPipeAsError makes writing to a pipe whose reader has gone away a
// failed write, for its lifetime, instead of ending the program at once
// (SIGPIPE): a run with files to remove on failure must live to remove
// them. One at a time; nothing to do on Windows.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError();
  ~BrokenPipeAsError();
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;
};

// AvailableCpus returns how many CPUs the process may run on: those of its
// affinity mask where the system has one (Linux, Windows), else the CPUs of
// the machine; at least 1.
std::size_t AvailableCpus();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_PLATFORM_H_
