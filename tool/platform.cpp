// The tool's platform-specific code; everything else is portable C++17.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>  // needs windows.h first
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif
#endif

namespace brevimo_tool {
namespace {

// NoColourRequested follows the NO_COLOR convention: set and not empty.
bool NoColourRequested() {
  const char* value = std::getenv("NO_COLOR");  // NOLINT(concurrency-mt-unsafe): one thread
  return value != nullptr && *value != '\0';
}

// MachineCpus is the portable answer: the CPUs of the machine, 1 when the
// library cannot tell.
std::size_t MachineCpus() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace

#if defined(_WIN32)

namespace {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating null
  return text;
}

// The console settings to put back at the end; 0 when unchanged.
UINT saved_code_page = 0;
DWORD saved_output_mode = 0;
bool output_mode_changed = false;

}  // namespace

StandardStreams::StandardStreams() {
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) saved_code_page = code_page;
  }
}

StandardStreams::~StandardStreams() {
  std::fflush(stdout);
  if (saved_code_page != 0) SetConsoleOutputCP(saved_code_page);
  if (output_mode_changed) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved_output_mode);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

std::FILE* OpenFile(const std::string& utf8_name, const char* mode) {
  return _wfopen(Widen(utf8_name).c_str(), Widen(mode).c_str());
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool EnableColour() {
  if (NoColourRequested()) return false;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (!SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  saved_output_mode = mode;
  output_mode_changed = true;
  return true;
}

bool RemoveFile(const std::string& utf8_name) { return _wremove(Widen(utf8_name).c_str()) == 0; }

namespace {

// The console input mode to put back, read by the control handler, which
// Windows runs on a thread of its own.
HANDLE hidden_input = INVALID_HANDLE_VALUE;
DWORD saved_input_mode = 0;
volatile LONG input_mode_saved = 0;

BOOL WINAPI RestoreEchoOnControl(DWORD /*event*/) {
  if (InterlockedCompareExchange(&input_mode_saved, 0, 0) != 0) {
    SetConsoleMode(hidden_input, saved_input_mode);
  }
  return FALSE;  // the next handler, the default one, ends the process
}

}  // namespace

HiddenInput::HiddenInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
  hidden_input = input;
  saved_input_mode = mode;
  InterlockedExchange(&input_mode_saved, 1);
  SetConsoleCtrlHandler(RestoreEchoOnControl, TRUE);
  if (!SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
    SetConsoleCtrlHandler(RestoreEchoOnControl, FALSE);
    InterlockedExchange(&input_mode_saved, 0);
    return;
  }
  active_ = true;
}

HiddenInput::~HiddenInput() {
  if (!active_) return;
  SetConsoleMode(hidden_input, saved_input_mode);
  InterlockedExchange(&input_mode_saved, 0);
  SetConsoleCtrlHandler(RestoreEchoOnControl, FALSE);
}

std::optional<PathKind> KindOfPath(const std::string& utf8_name) {
  const DWORD attributes = GetFileAttributesW(Widen(utf8_name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathKind::kMissing;
    errno = EACCES;
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::kSymbolicLink;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return PathKind::kOther;
  }
  return PathKind::kRegularFile;
}

std::FILE* CreateNewFile(const std::string& utf8_name) {
  const int descriptor =
      _wopen(Widen(utf8_name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
             _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    _close(descriptor);
    _wremove(Widen(utf8_name).c_str());
  }
  return file;
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

bool MoveReplacing(const std::string& from, const std::string& to) {
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = EACCES;
  return false;
}

BrokenPipeAsError::BrokenPipeAsError() = default;
BrokenPipeAsError::~BrokenPipeAsError() = default;

std::size_t AvailableCpus() {
  // The mask is of one processor group (64 CPUs at most); a process whose
  // threads span several groups gets none (zero), and the machine's count
  // is then the answer.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    return MachineCpus();
  }
  std::size_t count = 0;
  for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
  return count > 0 ? count : MachineCpus();
}

#else  // POSIX

// POSIX streams are binary already. SIGPIPE keeps its default: like other
// filters, the tool ends quietly when its reader goes away.
StandardStreams::StandardStreams() { std::setvbuf(stdin, nullptr, _IONBF, 0); }
StandardStreams::~StandardStreams() = default;

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* OpenFile(const std::string& utf8_name, const char* mode) {
  return std::fopen(utf8_name.c_str(), mode);
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool EnableColour() {
  if (NoColourRequested() || !IsTerminal(stdout)) return false;
  const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe): one thread
  return term != nullptr && std::string(term) != "dumb";
}

bool RemoveFile(const std::string& utf8_name) { return std::remove(utf8_name.c_str()) == 0; }

namespace {

// The signals that end a program at a prompt: Ctrl-C, kill, a closed
// terminal, Ctrl-\.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kEndingSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

// The terminal mode to put back, read by the signal handler.
termios saved_terminal_mode{};
volatile std::sig_atomic_t terminal_mode_saved = 0;
struct sigaction previous_actions[kEndingSignalCount];
bool handled[kEndingSignalCount] = {};

// RestoreEchoThenEnd puts the terminal back, then ends the program the way
// the signal does by default (a status of 128 + the signal in the shell).
// Only async-signal-safe calls here.
extern "C" void RestoreEchoThenEnd(int signal_number) {
  if (terminal_mode_saved != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal_mode);
    const char line_end = '\n';  // the prompt's line was left open
    if (write(STDERR_FILENO, &line_end, 1) < 0) {
      // Nothing more can be done about it here.
    }
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs; delivered, with its default action,
  // as soon as it returns.
  raise(signal_number);
}

void RestorePreviousActions() {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (handled[i]) sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
    handled[i] = false;
  }
}

}  // namespace

HiddenInput::HiddenInput() {
  termios mode{};
  if (!IsTerminal(stdin) || tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_terminal_mode = mode;
  terminal_mode_saved = 1;
  // The handlers come first, so that no signal finds the echo off without
  // them. A signal the caller ignores (nohup, a background job) stays
  // ignored.
  struct sigaction action {};
  action.sa_handler = RestoreEchoThenEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    struct sigaction previous {};
    if (sigaction(kEndingSignals[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    handled[i] = sigaction(kEndingSignals[i], &action, &previous_actions[i]) == 0;
  }
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) != 0) {
    terminal_mode_saved = 0;
    RestorePreviousActions();
    return;
  }
  active_ = true;
}

HiddenInput::~HiddenInput() {
  if (!active_) return;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal_mode);
  terminal_mode_saved = 0;
  RestorePreviousActions();
}

std::optional<PathKind> KindOfPath(const std::string& utf8_name) {
  struct stat status {};
  if (lstat(utf8_name.c_str(), &status) != 0) {
    if (errno == ENOENT) return PathKind::kMissing;
    return std::nullopt;
  }
  if (S_ISREG(status.st_mode)) return PathKind::kRegularFile;
  if (S_ISLNK(status.st_mode)) return PathKind::kSymbolicLink;
  return PathKind::kOther;
}

std::FILE* CreateNewFile(const std::string& utf8_name) {
  // O_EXCL fails on anything at the path, a dangling symbolic link too.
  const int descriptor =
      open(utf8_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(descriptor);
    unlink(utf8_name.c_str());
    errno = error;
  }
  return file;
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool MoveReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace {
struct sigaction previous_broken_pipe_action {};
}  // namespace

BrokenPipeAsError::BrokenPipeAsError() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_broken_pipe_action);
}

BrokenPipeAsError::~BrokenPipeAsError() {
  sigaction(SIGPIPE, &previous_broken_pipe_action, nullptr);
}

std::size_t AvailableCpus() {
#if defined(__linux__)
  // taskset, cgroup cpusets and container limits on CPUs show here.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  return MachineCpus();
}

#endif

}  // namespace brevimo_tool
