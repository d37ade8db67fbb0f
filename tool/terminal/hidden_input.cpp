// The terminal's echo, off at a prompt and on again on every way out.
// Everything a signal handler here calls is async-signal-safe.
#include "tool/terminal/hidden_input.h"

#if defined(_WIN32)
#include <windows.h>

namespace brevimo_tool {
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

}  // namespace brevimo_tool

#else  // POSIX

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

namespace brevimo_tool {
namespace {

// Every signal whose default action ends the program and that a handler
// can catch: the user's (Ctrl-C, Ctrl-\, kill, a closed terminal), the
// timers and user signals, the resource limits and the faults.
constexpr int kEndingSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGXFSZ, SIGABRT, SIGBUS,
                                  SIGFPE,    SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};
// The signals that stop the program from its terminal.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t kEndingCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);
constexpr std::size_t kStopCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);
constexpr std::size_t kHandledCount = kEndingCount + kStopCount + 1;  // and SIGCONT

// The terminal modes, read by the handlers.
termios saved_terminal_mode{};
termios hidden_terminal_mode{};
volatile std::sig_atomic_t terminal_mode_saved = 0;

struct Handled {
  int signal_number = 0;
  struct sigaction previous {};
  bool installed = false;
};
Handled handled[kHandledCount];

// InForeground tells whether this program may set its terminal's mode now:
// a background job that did would be stopped (SIGTTOU), and the terminal
// belongs to whoever is in the foreground.
bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void SetMode(const termios& mode) {
  if (terminal_mode_saved != 0 && InForeground()) tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

const struct sigaction* PreviousAction(int signal_number) {
  for (const Handled& entry : handled) {
    if (entry.installed && entry.signal_number == signal_number) return &entry.previous;
  }
  return nullptr;
}

extern "C" void RestoreEchoThenEnd(int signal_number) {
  if (terminal_mode_saved != 0) {
    SetMode(saved_terminal_mode);
    const char line_end = '\n';  // the prompt's line was left open
    if (write(STDERR_FILENO, &line_end, 1) < 0) {
      // Nothing more can be done about it here.
    }
  }
  // The action the program had before the prompt (the default one, or the
  // clean-up of pending files) takes the signal next. It is blocked while
  // this handler runs, and delivered as soon as the handler returns.
  const struct sigaction* previous = PreviousAction(signal_number);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, previous != nullptr ? previous : &default_action, nullptr);
  raise(signal_number);
}

extern "C" void RestoreEchoThenStop(int signal_number) {
  SetMode(saved_terminal_mode);
  // Stop as the signal does by default: unblocked, it stops the program
  // inside raise(), which returns once the program continues.
  struct sigaction own {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, &own);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  sigprocmask(SIG_BLOCK, &just_this, nullptr);
  sigaction(signal_number, &own, nullptr);
  SetMode(hidden_terminal_mode);
}

// After any stop, SIGSTOP included, the shell has put its own mode back.
extern "C" void HideAgainOnContinue(int /*signal_number*/) { SetMode(hidden_terminal_mode); }

void Install(std::size_t index, int signal_number, void (*handler)(int), const sigset_t& mask) {
  Handled& entry = handled[index];
  entry.signal_number = signal_number;
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  // A read of the secret, interrupted by a stop and a continue, goes on.
  action.sa_flags = SA_RESTART;
  entry.installed = sigaction(signal_number, &action, &entry.previous) == 0;
}

void RestorePreviousActions() {
  for (Handled& entry : handled) {
    if (entry.installed) sigaction(entry.signal_number, &entry.previous, nullptr);
    entry.installed = false;
  }
}

}  // namespace

HiddenInput::HiddenInput() {
  termios mode{};
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_terminal_mode = mode;
  hidden_terminal_mode = mode;
  hidden_terminal_mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  terminal_mode_saved = 1;
  // The handlers come first, so that no signal finds the echo off without
  // them. While one runs, the others wait.
  sigset_t mask;
  sigemptyset(&mask);
  for (const int signal_number : kEndingSignals) sigaddset(&mask, signal_number);
  for (const int signal_number : kStopSignals) sigaddset(&mask, signal_number);
  std::size_t index = 0;
  for (const int signal_number : kEndingSignals) {
    Install(index++, signal_number, RestoreEchoThenEnd, mask);
  }
  for (const int signal_number : kStopSignals) {
    Install(index++, signal_number, RestoreEchoThenStop, mask);
  }
  Install(index, SIGCONT, HideAgainOnContinue, mask);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden_terminal_mode) != 0) {
    terminal_mode_saved = 0;
    RestorePreviousActions();
    return;
  }
  active_ = true;
}

HiddenInput::~HiddenInput() {
  if (!active_) return;
  // The handlers go last, so that no signal finds the echo off without them.
  SetMode(saved_terminal_mode);
  terminal_mode_saved = 0;
  RestorePreviousActions();
}

}  // namespace brevimo_tool

#endif
