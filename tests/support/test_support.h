// Test support that differs between platforms, in one place: environment
// variables, temporary directories, owners and permission bits, and running
// a program as a child process.
// Tests include this header instead of any POSIX or Windows header of their
// own, so that the same test source builds for Linux, macOS and Windows and
// runs under an emulator (wine, qemu) as well. The code is in
// test_support.cpp, compiled once into brevimo_test_support, which every
// test program links.
#ifndef BREVIMO_TESTS_SUPPORT_TEST_SUPPORT_H_
#define BREVIMO_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace brevimo_test {

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

// GetEnv returns the variable's value, or nothing when it is unset.
std::optional<std::string> GetEnv(const std::string& name);

// SetEnv sets the variable, or removes it when |value| is nothing. On
// Windows an empty value also removes it: the C runtime cannot hold one.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// ScopedEnv sets (or with nothing, removes) a variable for its lifetime and
// puts the earlier value back at the end.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), saved_(GetEnv(name_)) {
    SetEnv(name_, value);
  }
  ~ScopedEnv() { SetEnv(name_, saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// ---------------------------------------------------------------------------
// Files and temporary directories
// ---------------------------------------------------------------------------

// ReadFile returns the bytes of |path|, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// WriteFile replaces |path| with |contents|; false on failure.
bool WriteFile(const std::filesystem::path& path, const std::string& contents);

// TempDir is a new empty directory under the system's temporary directory,
// removed with everything in it when the object ends.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "brevimo_test_");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // ok tells whether the directory was made.
  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // File returns the path of |name| inside the directory, as text.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// FullDevicePath names a device on which every write fails for lack of
// space (Linux's /dev/full), or nothing where there is none.
std::optional<std::string> FullDevicePath();

// MakeFifo makes a named pipe (FIFO) at |path|; false where the platform has
// none (Windows) or it cannot be made.
bool MakeFifo(const std::string& path);

// ---------------------------------------------------------------------------
// Owners, permission bits and other accounts
// ---------------------------------------------------------------------------

// Whether files have an owner, a group and permission bits that bind their
// owner too (POSIX). Windows files have ACLs and a read-only attribute.
// Whether a test can make symbolic links as any user may (POSIX); Windows
// links need a privilege and behave otherwise.
#if defined(_WIN32)
inline constexpr bool kHasOwnersAndModes = false;
inline constexpr bool kHasSymbolicLinks = false;
#else
inline constexpr bool kHasOwnersAndModes = true;
inline constexpr bool kHasSymbolicLinks = true;
#endif

// FileOwner is a file's owner and group, or the account a process runs as.
struct FileOwner {
  long uid = -1;
  long gid = -1;
  bool operator==(const FileOwner& other) const { return uid == other.uid && gid == other.gid; }
  bool operator!=(const FileOwner& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const FileOwner& owner);

// An account other than root that exists everywhere, at least as numbers:
// Debian's nobody and nogroup.
inline constexpr FileOwner kNobody{65534, 65534};

// RunningAsRoot tells whether the tests have root's rights (POSIX, effective
// user 0); false on Windows.
bool RunningAsRoot();

// OwnerOf returns the owner and group of |path| (of the file a symbolic
// link names); nothing on Windows or when |path| cannot be examined.
std::optional<FileOwner> OwnerOf(const std::string& path);

// SetOwner gives |path| to |owner|; false on Windows or when it cannot (only
// root may give a file away).
bool SetOwner(const std::string& path, const FileOwner& owner);

// ScopedUmask sets the process's file-creation mask for its lifetime and
// puts the earlier one back at the end. ok() is false where there is no such
// mask (Windows).
class ScopedUmask {
 public:
  explicit ScopedUmask(unsigned int mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

  bool ok() const { return kHasOwnersAndModes; }

 private:
  unsigned int saved_ = 0;
};

// FileHold keeps a file open for reading while it lives, sharing it for
// reading only: on Windows no other process can then replace, rename or
// delete the file, though any can read it. POSIX has no such lock.
class FileHold {
 public:
  FileHold() = default;
  ~FileHold();
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  // Hold opens |path|; false where it cannot, or where holding a file
  // stops nobody (POSIX). REQUIRES: nothing held yet.
  bool Hold(const std::filesystem::path& path);

 private:
#if defined(_WIN32)
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

// ---------------------------------------------------------------------------
// Child processes
// ---------------------------------------------------------------------------

struct ProcessOptions {
  // Given to the child as its standard input.
  std::string stdin_text;
  // The child's working directory; empty means the test's own.
  std::string working_directory;
  // Variables set (or, with nothing, removed) for the child only.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // When set, the child's standard output goes to this file instead of
  // being captured (e.g. FullDevicePath()).
  std::string stdout_path;
  // When set, the child runs as this account, without supplementary groups
  // (POSIX, tests running as root only; the program must be readable and
  // executable by that account). Its standard streams are opened before.
  std::optional<FileOwner> run_as;
};

struct ProcessResult {
  // The exit status, or -1 when the program could not be started or did not
  // exit normally (a signal).
  int exit_status = -1;
  std::string out;
  std::string err;
};

namespace internal {

#if defined(_WIN32)

std::wstring Widen(const std::string& text);

// QuoteArgument quotes one argument the way the Microsoft C runtime splits a
// command line: backslashes are literal unless they precede a quote.
std::wstring QuoteArgument(const std::wstring& argument);

HANDLE OpenInheritable(const std::filesystem::path& path, bool for_writing);

int Spawn(const std::vector<std::string>& argv, const std::string& working_directory,
          const std::optional<FileOwner>& run_as, const std::filesystem::path& in,
          const std::filesystem::path& out, const std::filesystem::path& err);

#else  // POSIX

// BecomeAccount makes the calling process run as |account| with no
// supplementary groups; false when it cannot (not root).
bool BecomeAccount(const FileOwner& account);

int Spawn(const std::vector<std::string>& argv, const std::string& working_directory,
          const std::optional<FileOwner>& run_as, const std::filesystem::path& in,
          const std::filesystem::path& out, const std::filesystem::path& err);

#endif

}  // namespace internal

// RunProcess runs |argv| (the program first; looked up in PATH when it has no
// directory) to its end and returns its exit status and what it wrote. The
// streams go through files, so a child that writes a lot never blocks.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

namespace internal {

// RunInChild runs |body| in a forked child after |prepare| (which returns
// false when it cannot do its part: the child then ends with status 125).
// Returns what |body| returned (0 to 255), -1 when the child did not exit
// normally, or nothing where the platform cannot fork (Windows).
std::optional<int> RunInChild(const std::function<bool()>& prepare,
                              const std::function<int()>& body);

}  // namespace internal

// RunWithFileSizeLimit runs |body| in a forked child that may write no more
// than |limit_bytes| to any file: a write past that fails (EFBIG), as on a
// full disk. Returns what |body| returned (0 to 255), -1 when the child did
// not exit normally, or nothing where the platform cannot do this (Windows).
std::optional<int> RunWithFileSizeLimit(std::size_t limit_bytes, const std::function<int()>& body);

// RunAsAccount runs |body| in a forked child that runs as |account|, with no
// supplementary groups (tests running as root). Returns what |body|
// returned (0 to 255), 125 when the child could not become |account|, -1
// when it did not exit normally, or nothing on Windows.
std::optional<int> RunAsAccount(const FileOwner& account, const std::function<int()>& body);

// RunInChildProcess runs |body| in a forked child. Returns what |body|
// returned (0 to 255), -1 when the child did not exit normally (a signal
// ended it), or nothing on Windows.
std::optional<int> RunInChildProcess(const std::function<int()>& body);

// ChildSignal runs |body| in a forked child and returns the signal that
// ended it, 0 when it exited, or nothing on Windows.
std::optional<int> ChildSignal(const std::function<int()>& body);

// KillThisProcess ends the calling process at once, as SIGKILL or a power
// cut would: no handler runs and nothing is cleaned up.
[[noreturn]] void KillThisProcess();

// The signals that end a program from outside (POSIX numbers; Windows has
// none of them but SIGINT and SIGTERM, and sends neither with kill).
std::vector<int> EndingSignals();

// SendSignalToSelf raises |signal_number| in the calling process.
void SendSignalToSelf(int signal_number);

// CloseStandardOutput closes descriptor 1 of the calling process (a child,
// as a program started with standard output closed); false on Windows.
bool CloseStandardOutput();

// DescriptorIsOpen tells whether descriptor |fd| is open (POSIX).
bool DescriptorIsOpen(int fd);

// SetMode sets the permission bits of |path| (its sticky bit too: 01777 is
// a folder like /tmp); false on Windows.
bool SetMode(const std::string& path, unsigned int mode);

// ModeOf returns the permission bits of the entry |path| (a link itself);
// nothing on Windows or when it is missing.
std::optional<unsigned int> ModeOf(const std::string& path);

// EntryOwnerOf returns the owner of the entry |path| (a link itself, not
// what it names); nothing on Windows or when it is missing.
std::optional<FileOwner> EntryOwnerOf(const std::string& path);

// MakeCharacterDevice makes a character device at |path| with the numbers
// of /dev/null (root only); false where it cannot.
bool MakeCharacterDevice(const std::string& path);

// TargetCommand returns the command line that runs a program built for the
// target: the program itself, preceded by the emulator when the tests run
// under one that cannot start a target program by itself (qemu user mode).
// Under wine a Windows test starts Windows programs directly.
std::vector<std::string> TargetCommand(const std::string& program,
                                       const std::vector<std::string>& args = {});

// TerminalRun is what RunAtTerminalPrompt saw.
struct TerminalRun {
  bool supported = false;  // false where there are no pseudo-terminals (Windows)
  bool prompted = false;   // the prompt appeared and the terminal's echo went off
  int exit_status = -1;    // the status of a normal exit, else -1
  int signal = 0;          // the signal that ended the program, else 0
  bool echo_on = false;    // the terminal's echo once the program has ended
  std::string output;      // what the program wrote to the terminal
};

// RunAtTerminalPrompt runs |argv| (as RunProcess does) with a new
// pseudo-terminal as its controlling terminal and its standard input,
// output and error; waits, up to |timeout_seconds|, until |prompt| has
// appeared there and the terminal's echo is off; then sends
// |signal_number|: SIGINT as the Ctrl-C a user types at the terminal, any
// other with kill(). Returns how the program ended and whether the echo is
// on again.
TerminalRun RunAtTerminalPrompt(const std::vector<std::string>& argv, const std::string& prompt,
                                int signal_number, int timeout_seconds = 60);

// CatchableEndingSignals are signals, beyond Ctrl-C and kill's SIGTERM,
// whose default action ends a program and that it can catch (POSIX); none
// on Windows.
std::vector<int> CatchableEndingSignals();

// StoppedRun is what RunStoppedAtTerminalPrompt saw.
struct StoppedRun {
  bool supported = false;  // false where there is no job control (Windows)
  bool prompted = false;   // the prompt appeared with the echo off
  bool stopped = false;    // Ctrl-Z stopped the program
  bool echo_on_while_stopped = false;
  bool echo_off_after_continue = false;
  bool ended_by_interrupt = false;  // Ctrl-C then ended it, by SIGINT
  bool echo_on_at_end = false;
};

// RunStoppedAtTerminalPrompt plays a shell with job control: it runs |argv|
// as the foreground job of a new pseudo-terminal, waits for |prompt| with
// the echo off, types Ctrl-Z, looks at the echo while the job is stopped,
// continues it in the foreground (as fg does) and looks again, then types
// Ctrl-C. Every step waits at most |timeout_seconds|.
StoppedRun RunStoppedAtTerminalPrompt(const std::vector<std::string>& argv,
                                      const std::string& prompt, int timeout_seconds = 30);

// EveryCatchableEndingSignal lists every signal whose default action ends
// a program and that a handler can catch: the user's, the timers and user
// signals, a broken pipe, the resource limits (POSIX); none on Windows.
std::vector<int> EveryCatchableEndingSignal();

// SignalTerminate is SIGTERM where there is one to send (POSIX), else 0.
#if defined(_WIN32)
inline constexpr int kSignalTerminate = 0;
#else
inline constexpr int kSignalTerminate = SIGTERM;
#endif

// ChildSignalWithFileSizeLimit runs |body| in a forked child that may write
// no more than |limit_bytes| to any file, with SIGXFSZ left to its default
// (a write past the limit ends the program, unless a handler catches it),
// and returns the signal that ended it, 0 when it exited, or nothing where
// the platform cannot do this (Windows).
std::optional<int> ChildSignalWithFileSizeLimit(std::size_t limit_bytes,
                                                const std::function<int()>& body);

// ExchangeNames swaps the entries |a| and |b| in one step (Linux's
// renameat2 with RENAME_EXCHANGE); false where the system cannot.
bool ExchangeNames(const std::string& a, const std::string& b);

// ForkedChild is a child process, as |run_as| when set, running |body|
// beside the test until it returns (Wait) or is stopped (Stop, SIGKILL);
// not supported on Windows (ok() is false).
class ForkedChild {
 public:
  explicit ForkedChild(const std::function<int()>& body,
                       const std::optional<FileOwner>& run_as = std::nullopt);
  ~ForkedChild() { Stop(); }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  bool ok() const { return pid_ > 0; }

  // Wait waits for the child to end: what |body| returned, or -1.
  int Wait();

  // Stop ends the child, if still running, and waits for it.
  void Stop();

 private:
  long pid_ = -1;
};

// StressRounds returns |rounds|, or the number in BREVIMO_STRESS_ROUNDS
// when it is set: race tests run briefly in CI and as long as asked by hand.
int StressRounds(int rounds);

// HostToolsAvailable tells whether the test can start the host's own
// programs (reference peers such as sha256sum): not from inside wine.
bool HostToolsAvailable();

}  // namespace brevimo_test

#endif  // BREVIMO_TESTS_SUPPORT_TEST_SUPPORT_H_
