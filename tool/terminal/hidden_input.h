// HiddenInput: the echo of a terminal turned off while a secret is typed,
// and put back on every way out.
#ifndef BREVIMO_TOOL_TERMINAL_HIDDEN_INPUT_H_
#define BREVIMO_TOOL_TERMINAL_HIDDEN_INPUT_H_

namespace brevimo_tool {

// HiddenInput turns off the echo of typed characters on the terminal of
// standard input for its lifetime, for a secret typed at a prompt; the one
// prompt of every command that reads a password, a URI or a token.
//
// POSIX: a signal that ends the program and can be caught (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ... and the faults) turns the echo back
// on first, then the program ends as the signal would have ended it (an
// action the caller set for it runs next). A stop (Ctrl-Z: SIGTSTP, and
// SIGTTIN, SIGTTOU) turns the echo on before the program stops, and off
// again when it continues in the foreground; so does SIGCONT after any stop.
// A signal the program ignores stays ignored.
// Windows: Ctrl-C, Ctrl-Break or a closed console put the console mode back
// before the program ends.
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

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_TERMINAL_HIDDEN_INPUT_H_
