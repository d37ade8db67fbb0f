// The standard streams and the terminal, on each platform.
#include "tool/terminal/standard_streams.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace brevimo_tool {
namespace {

// NoColourRequested follows the NO_COLOR convention: set and not empty.
bool NoColourRequested() {
  const char* value = std::getenv("NO_COLOR");  // NOLINT(concurrency-mt-unsafe): one thread
  return value != nullptr && *value != '\0';
}

}  // namespace

#if defined(_WIN32)

namespace {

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

#else  // POSIX

// POSIX streams are binary already.
StandardStreams::StandardStreams() { std::setvbuf(stdin, nullptr, _IONBF, 0); }
StandardStreams::~StandardStreams() = default;

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool EnableColour() {
  if (NoColourRequested() || !IsTerminal(stdout)) return false;
  const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe): one thread
  return term != nullptr && std::string(term) != "dumb";
}

#endif

}  // namespace brevimo_tool
