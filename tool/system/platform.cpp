// The tool's platform-specific code; everything else is portable C++17.
#include "system/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

#include "files/windows_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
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

using brevimo_files::NarrowToUtf8;
using brevimo_files::WidenUtf8;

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
  for (int i = 1; i < count; ++i) args.push_back(NarrowToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

std::FILE* OpenFile(const std::string& utf8_name, const char* mode) {
  return _wfopen(WidenUtf8(utf8_name).c_str(), WidenUtf8(mode).c_str());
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
