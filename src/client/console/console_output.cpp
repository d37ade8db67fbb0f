// The platform-specific set-up of the standard streams: binary mode and the
// UTF-8 console code page on Windows, SIGPIPE on POSIX.
#include "veltaro/console_output.h"

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#endif

namespace Veltaro {
namespace {

#if defined(_WIN32)

// PrepareStreams sets the streams up and returns the console's earlier
// output code page, or 0 when it was not changed.
unsigned int PrepareStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return 0;  // redirected
  const UINT code_page = GetConsoleOutputCP();
  if (code_page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return 0;
  return code_page;
}

void RestoreCodePage(unsigned int code_page) {
  if (code_page == 0) return;
  std::cout.flush();
  std::fflush(stdout);  // the last lines still in UTF-8
  SetConsoleOutputCP(code_page);
}

#else

unsigned int PrepareStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  return 0;
}

void RestoreCodePage(unsigned int /*code_page*/) {}

#endif

}  // namespace

ConsoleOutput::ConsoleOutput() : saved_code_page_(PrepareStreams()) {}

ConsoleOutput::~ConsoleOutput() { RestoreCodePage(saved_code_page_); }

bool ConsoleOutput::FinishReport() {
  // std::cout hands its text to the C stream, which may hold the last of it
  // in its buffer; an error can show at either level.
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  return flushed && !std::cout.fail() && std::ferror(stdout) == 0;
}

}  // namespace Veltaro
