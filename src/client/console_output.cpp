// The platform-specific set-up of the standard streams: binary mode and the
// UTF-8 console code page on Windows, SIGPIPE on POSIX.
#include "client/console_output.h"

#include <cstdio>
#include <iostream>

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
#else
#include <csignal>
#endif

namespace Veltaro {

ConsoleOutput::ConsoleOutput() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) saved_code_page_ = code_page;
  }
#else
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

ConsoleOutput::~ConsoleOutput() {
#if defined(_WIN32)
  if (saved_code_page_ != 0) {
    std::cout.flush();
    std::fflush(stdout);
    SetConsoleOutputCP(saved_code_page_);
  }
#endif
}

bool ConsoleOutput::FinishReport() {
  // std::cout hands its text to the C stream, which may hold the last of it
  // in its buffer; an error can show at either level.
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  return flushed && !std::cout.fail() && std::ferror(stdout) == 0;
}

}  // namespace Veltaro
