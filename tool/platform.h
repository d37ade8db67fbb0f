// What the tool needs from the operating system that differs between
// platforms, in one place: standard streams in binary mode, the command line
// and file names in UTF-8, terminal colour and echo.
#ifndef BREVIMO_TOOL_PLATFORM_H_
#define BREVIMO_TOOL_PLATFORM_H_

#include <cstdio>
#include <string>
#include <vector>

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

// RemoveFile deletes the file named |utf8_name|; false on failure.
bool RemoveFile(const std::string& utf8_name);

// SetEcho turns the echo of typed characters on or off on the terminal of
// standard input. False when standard input is not a terminal or the mode
// cannot be changed.
bool SetEcho(bool on);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_PLATFORM_H_
