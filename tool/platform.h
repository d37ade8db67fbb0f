// What the tool needs from the operating system that differs between
// platforms, in one place: standard streams in binary mode, the command line
// and file names in UTF-8, terminal colour and echo, files created new for
// secrets and replaced in one step, and the number of CPUs the process may
// use.
#ifndef BREVIMO_TOOL_PLATFORM_H_
#define BREVIMO_TOOL_PLATFORM_H_

#include <cstddef>
#include <cstdio>
#include <optional>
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

// HiddenInput turns off the echo of typed characters on the terminal of
// standard input for its lifetime, for a secret typed at a prompt. Should
// the run be interrupted meanwhile (SIGINT, SIGTERM, SIGHUP or SIGQUIT; on
// Windows Ctrl-C, Ctrl-Break or a closed console), the echo is turned back
// on first and the program then ends as the signal would have ended it.
// One at a time.
class HiddenInput {
 public:
  HiddenInput();
  ~HiddenInput();
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

  // active tells whether the echo was turned off: false when standard input
  // is not a terminal or its mode cannot be changed.
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// PathKind is what a path names, its last symbolic link not followed.
enum class PathKind { kMissing, kRegularFile, kSymbolicLink, kOther };

// KindOfPath tells what |utf8_name| names. Nothing, with errno set, when
// that cannot be told (a directory on the way that cannot be searched).
std::optional<PathKind> KindOfPath(const std::string& utf8_name);

// CreateNewFile creates the file |utf8_name| and opens it for writing in
// binary mode. It fails, with errno set (EEXIST), when anything at all is at
// that path, a symbolic link included, so that nothing is overwritten or
// written through a link. On POSIX the file's mode is 0600: readable and
// writable by its owner only (as the umask allows); on Windows it takes the
// directory's permissions. Null on failure, with errno set.
std::FILE* CreateNewFile(const std::string& utf8_name);

// SyncFile flushes |file| and asks the operating system to put its data on
// the disk. False, with errno set, on failure.
bool SyncFile(std::FILE* file);

// MoveReplacing moves the file |from| to |to| in one step, replacing what is
// at |to| (a file, or a symbolic link itself, not its target). False, with
// errno set, on failure.
bool MoveReplacing(const std::string& from, const std::string& to);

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
