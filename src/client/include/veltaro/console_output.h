// The program's standard output as a report: set up for the platform at the
// start of a run, and checked at its end.
#ifndef VELTARO_CONSOLE_OUTPUT_H_
#define VELTARO_CONSOLE_OUTPUT_H_

namespace Veltaro {

// ConsoleOutput prepares standard output and standard error for the run and
// undoes what must be undone when it ends. One object, in main, for the
// whole run.
//
// - Lines end in "\n" alone on every platform: on Windows both streams are
//   put in binary mode, so a redirected report is byte for byte the same
//   as on Linux and macOS.
// - When standard output is a Windows console, its output code page is
//   switched to UTF-8 for the run (the report holds emoji and flags) and put
//   back at the end.
// - A reader that goes away (a closed pipe) makes writes fail instead of
//   ending the process, so the run can report it (POSIX: SIGPIPE ignored).
class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // FinishReport flushes standard output and tells whether everything
  // written to it during the run reached it (false on a full disk or a
  // closed pipe, for example).
  bool FinishReport();

 private:
  // The console's code page before the run; 0 when it was not changed.
  unsigned int saved_code_page_ = 0;
};

}  // namespace Veltaro

#endif  // VELTARO_CONSOLE_OUTPUT_H_
