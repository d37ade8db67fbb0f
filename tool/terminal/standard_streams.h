// The standard streams of a run: binary mode, UTF-8 on a Windows console,
// whether they reach a terminal, and terminal colour.
#ifndef BREVIMO_TOOL_TERMINAL_STANDARD_STREAMS_H_
#define BREVIMO_TOOL_TERMINAL_STANDARD_STREAMS_H_

#include <cstdio>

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

// IsTerminal tells whether |stream| is an interactive terminal.
bool IsTerminal(std::FILE* stream);

// EnableColour tells whether ANSI colour codes written to standard output
// reach a terminal that shows them, turning them on where a console needs
// it. False when standard output is not a terminal, or NO_COLOR is set.
bool EnableColour();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_TERMINAL_STANDARD_STREAMS_H_
