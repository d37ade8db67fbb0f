// The tool's platform-specific code; everything else is portable C++17.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>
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
#include <windows.h>

#include <shellapi.h>  // needs windows.h first
#else
#include <termios.h>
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

bool SetEcho(bool on) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return false;
  mode = on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  return SetConsoleMode(input, mode) != 0;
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

bool SetEcho(bool on) {
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  if (on) {
    mode.c_lflag |= ECHO;
  } else {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  }
  return tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

#endif

}  // namespace brevimo_tool
