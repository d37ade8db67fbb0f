// The out-of-line code of the tests' portable support (test_support.h),
// compiled once into a library that every test program links.
#include "support/test_support.h"

namespace brevimo_test {

// An unset variable gives nullopt, so an absent variable and one set to "" stay distinct here.
std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
#if defined(_WIN32)
  // _putenv_s with an empty value removes the variable, so on Windows both nullopt and "" end with
  // the variable unset.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    // The last argument 1 replaces a value that is already set.
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

// Binary mode returns the bytes unchanged, line endings included; a file that cannot be opened
// reads as "", exactly like an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

bool WriteFile(const std::filesystem::path& path, const std::string& contents) {
  // Any existing contents are discarded first.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  // The check follows close(), so a failure that appears only when the buffer is flushed still
  // gives false.
  return !out.fail();
}

std::optional<std::string> FullDevicePath() {
#if defined(__linux__)
  // Every write to /dev/full fails with "no space", which lets tests see a report that cannot be
  // written; other systems return nullopt and those tests skip.
  return std::string("/dev/full");
#else
  return std::nullopt;
#endif
}

bool MakeFifo(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return false;
#else
  // The 0600 mode is still reduced by the process umask.
  return mkfifo(path.c_str(), 0600) == 0;
#endif
}

std::ostream& operator<<(std::ostream& out, const FileOwner& owner) {
  return out << owner.uid << ":" << owner.gid;
}

bool RunningAsRoot() {
#if defined(_WIN32)
  return false;
#else
  // The effective user id decides, so a process that has switched accounts counts as the account
  // it now acts as.
  return geteuid() == 0;
#endif
}

std::optional<FileOwner> OwnerOf(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return std::nullopt;
#else
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  // stat follows symbolic links, so this is the owner of a link's target; EntryOwnerOf below uses
  // lstat for the entry itself.
  return FileOwner{static_cast<long>(status.st_uid), static_cast<long>(status.st_gid)};
#endif
}

bool SetOwner(const std::string& path, const FileOwner& owner) {
#if defined(_WIN32)
  (void)path;
  (void)owner;
  return false;
#else
  return chown(path.c_str(), static_cast<uid_t>(owner.uid), static_cast<gid_t>(owner.gid)) == 0;
#endif
}

namespace internal {

#if defined(_WIN32)
std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call with a null buffer only measures how many wide characters the UTF-8 text needs;
  // the second fills a string of exactly that size.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // A non-empty argument without spaces, tabs, newlines or quotes passes as it is; an empty one
  // becomes "" so it still counts as an argument.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them: before a quote they are doubled and one
    // more escapes it, so a\"b becomes "a\\\"b".
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

HANDLE OpenInheritable(const std::filesystem::path& path, bool for_writing) {
  // The TRUE in the attributes makes the handle inheritable, which CreateProcessW needs to hand it
  // to the child as a standard stream.
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                     for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const std::vector<std::string>& argv, const std::string& working_directory,
          const std::optional<FileOwner>& run_as, const std::filesystem::path& in,
          const std::filesystem::path& out, const std::filesystem::path& err) {
  // Switching accounts is not done on this platform, so such a request fails with -1 like a
  // process that could not be started.
  if (run_as) return -1;  // no such thing here
  std::wstring command_line;
  for (const std::string& argument : argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += QuoteArgument(Widen(argument));
  }
  // If any of the three cannot be opened, no process starts and the status stays -1; the handles
  // that did open are still closed below.
  HANDLE handles[3] = {OpenInheritable(in, false), OpenInheritable(out, true),
                       OpenInheritable(err, true)};
  int status = -1;
  if (handles[0] != INVALID_HANDLE_VALUE && handles[1] != INVALID_HANDLE_VALUE &&
      handles[2] != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];
    PROCESS_INFORMATION process{};
    const std::wstring directory = Widen(working_directory);
    // Handle inheritance is on so the child gets the three streams; an empty working directory
    // leaves the child in the parent's directory.
    if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      // The full exit code is cast to int; one the code cannot be read leaves -1.
      if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  for (HANDLE handle : handles) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return status;
}

#else  // POSIX
// The order matters: supplementary groups and the group id must go while the process is still
// privileged, since after setuid to an ordinary account it can no longer change them.
bool BecomeAccount(const FileOwner& account) {
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(account.gid)) == 0 &&
         setuid(static_cast<uid_t>(account.uid)) == 0;
}

int Spawn(const std::vector<std::string>& argv, const std::string& working_directory,
          const std::optional<FileOwner>& run_as, const std::filesystem::path& in,
          const std::filesystem::path& out, const std::filesystem::path& err) {
  std::vector<char*> args;
  // execvp wants mutable char* ending in a null pointer; the copies keep those strings alive until
  // the exec.
  std::vector<std::string> copies(argv);
  for (std::string& argument : copies) args.push_back(argument.data());
  args.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The streams are opened in the child only, so the parent's own descriptors stay as they were;
    // output files are created with mode 0600 when missing.
    const int in_fd = open(in.c_str(), O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0) {
      // Status 127 marks any failed setup in the child, and cannot be told apart from a program
      // that itself exits with 127.
      _exit(127);
    }
    // The change of directory comes after the streams are open, so relative stream paths resolve
    // against the parent's directory.
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(127);
    // Switching accounts comes last: the streams are already open, so they may lie where the new
    // account cannot reach.
    if (run_as && !BecomeAccount(*run_as)) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other failure gives -1.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal also reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
}  // namespace internal
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  TempDir streams("brevimo_streams_");
  // An empty argv, or a stream directory that could not be made, returns the default result
  // without starting anything.
  if (!streams.ok() || argv.empty()) return result;
  const std::filesystem::path in = streams.path() / "in";
  // With |stdout_path| set, output goes straight to that file and result.out stays empty.
  const std::filesystem::path out = options.stdout_path.empty()
                                        ? streams.path() / "out"
                                        : std::filesystem::path(options.stdout_path);
  const std::filesystem::path err = streams.path() / "err";
  if (!WriteFile(in, options.stdin_text)) return result;

  // Each setting is held by pointer, so growing the vector never copies or moves a ScopedEnv; all
  // stay in effect until this function returns, which covers the whole spawn.
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const auto& [name, value] : options.env) {
    env.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  std::fflush(nullptr);  // nothing buffered here is written twice by a fork
  result.exit_status =
      internal::Spawn(argv, options.working_directory, options.run_as, in, out, err);
  if (options.stdout_path.empty()) result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

namespace internal {

std::optional<int> RunInChild(const std::function<bool()>& prepare,
                              const std::function<int()>& body) {
#if defined(_WIN32)
  (void)prepare;
  (void)body;
  return std::nullopt;
#else
  std::fflush(nullptr);
  const pid_t child = fork();
  // A failed fork gives -1 rather than nullopt; nullopt comes only from the Windows branch.
  if (child < 0) return -1;
  if (child == 0) {
    // A failed |prepare| ends the child with 125, so a body that itself returns 125 looks the same
    // to the caller.
    if (!prepare()) _exit(125);
    // The body's return value becomes the exit status, of which only the low 8 bits survive: 256
    // comes back as 0.
    _exit(body());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace internal
std::optional<int> RunWithFileSizeLimit(std::size_t limit_bytes, const std::function<int()>& body) {
  return internal::RunInChild(
      [limit_bytes] {
#if defined(_WIN32)
        (void)limit_bytes;
        return false;
#else
        signal(SIGXFSZ, SIG_IGN);  // a failed write, not a signal
        rlimit limit{};
        // Soft and hard limits are both set, so the child cannot raise its limit again; the parent
        // keeps its own.
        limit.rlim_cur = limit_bytes;
        limit.rlim_max = limit_bytes;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
#endif
      },
      body);
}

std::optional<int> RunAsAccount(const FileOwner& account, const std::function<int()>& body) {
  return internal::RunInChild(
      [&account] {
#if defined(_WIN32)
        (void)account;
        return false;
#else
        return internal::BecomeAccount(account);
#endif
      },
      body);
}

std::optional<int> RunInChildProcess(const std::function<int()>& body) {
  // No preparation step is needed, so this one never ends with 125 on its own.
  return internal::RunInChild([] { return true; }, body);
}

std::optional<int> ChildSignal(const std::function<int()>& body) {
#if defined(_WIN32)
  (void)body;
  return std::nullopt;
#else
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) _exit(body());
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // The result is the number of the signal that ended the child, or 0 when it exited normally,
  // whatever its exit code; fork or wait failures give nullopt.
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
#endif
}

std::vector<int> EndingSignals() {
#if defined(_WIN32)
  return {};
#else
  return {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif
}

void KillThisProcess() {
#if defined(_WIN32)
  // 137 is what a POSIX shell reports for a process ended by SIGKILL (128 + 9).
  TerminateProcess(GetCurrentProcess(), 137);
#else
  // SIGKILL cannot be caught, so no handler, destructor or atexit function runs.
  kill(getpid(), SIGKILL);
#endif
  std::abort();  // not reached
}

// raise delivers the signal to the calling thread, and a handler installed for it runs before this
// returns.
void SendSignalToSelf(int signal_number) { std::raise(signal_number); }

bool CloseStandardOutput() {
#if defined(_WIN32)
  return false;
#else
  // Only descriptor 1 is closed; anything still buffered in std::cout or stdout is left there.
  return close(1) == 0;
#endif
}

bool DescriptorIsOpen(int fd) {
#if defined(_WIN32)
  (void)fd;
  return false;
#else
  // F_GETFD fails with EBADF on a descriptor that is not open, so any other result means it is
  // open.
  return fcntl(fd, F_GETFD) != -1;
#endif
}

bool SetMode(const std::string& path, unsigned int mode) {
#if defined(_WIN32)
  (void)path;
  (void)mode;
  return false;
#else
  // The mode is taken as octal bits, for example 01777 for a sticky directory open to all, as /tmp
  // is.
  return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
#endif
}

std::optional<unsigned int> ModeOf(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return std::nullopt;
#else
  struct stat status {};
  // lstat reports a symbolic link's own mode, not its target's; the 07777 mask drops the file-type
  // bits and keeps the setuid, setgid and sticky bits with the permissions.
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<unsigned int>(status.st_mode & 07777);
#endif
}

std::optional<FileOwner> EntryOwnerOf(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return std::nullopt;
#else
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return FileOwner{static_cast<long>(status.st_uid), static_cast<long>(status.st_gid)};
#endif
}

bool MakeCharacterDevice(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return false;
#else
  struct stat null_device {};
  // The new node takes /dev/null's device number, so it behaves like /dev/null; mknod for a
  // character device usually needs privilege.
  return stat("/dev/null", &null_device) == 0 &&
         mknod(path.c_str(), S_IFCHR | 0666, null_device.st_rdev) == 0;
#endif
}

std::vector<std::string> TargetCommand(const std::string& program,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> argv;
#if defined(BREVIMO_TEST_EMULATOR)
  std::istringstream emulator(BREVIMO_TEST_EMULATOR);  // words joined by '|'
  // Empty words are dropped, so "a||b" gives the two words a and b ahead of the program.
  for (std::string word; std::getline(emulator, word, '|');) {
    if (!word.empty()) argv.push_back(word);
  }
#endif
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TerminalRun RunAtTerminalPrompt(const std::vector<std::string>& argv, const std::string& prompt,
                                int signal_number, int timeout_seconds) {
  TerminalRun run;
#if defined(_WIN32)
  (void)argv;
  (void)prompt;
  (void)signal_number;
  (void)timeout_seconds;
#else
  // O_NOCTTY keeps the pseudo-terminal from becoming this test process's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    if (master >= 0) close(master);
    return run;
  }
  const std::string slave_path = ptsname(master);
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (std::string& argument : copies) args.push_back(argument.data());
  args.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(master);
    return run;
  }
  if (child == 0) {
    // A new session whose controlling terminal is the pseudo-terminal.
    setsid();
    // Opened after setsid by the new session leader; TIOCSCTTY, where defined, makes the terminal
    // its controlling one explicitly.
    const int slave = open(slave_path.c_str(), O_RDWR);
#if defined(TIOCSCTTY)
    ioctl(slave, TIOCSCTTY, 0);
#endif
    if (slave < 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(127);
    close(master);
    execvp(args[0], args.data());
    _exit(127);
  }
  run.supported = true;
  // The parent opens its own slave descriptor, without taking it as controlling terminal, only to
  // read the terminal modes the program sets.
  const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);  // to read its mode
  const auto echo_is_on = [slave] {
    termios mode{};
    return slave >= 0 && tcgetattr(slave, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
  };
  const auto read_some = [&run, master](int wait_ms) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) <= 0) return false;
    char buffer[256];
    const ssize_t count = read(master, buffer, sizeof(buffer));
    if (count <= 0) return false;  // EIO once the terminal has no process left
    run.output.append(buffer, static_cast<std::size_t>(count));
    return true;
  };
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    read_some(50);
    // The prompt counts only once echo is also off, so the signal arrives after the program has
    // switched echo off at its prompt.
    if (run.output.find(prompt) != std::string::npos && !echo_is_on()) {
      run.prompted = true;
      break;
    }
    if (waitpid(child, &status, WNOHANG) == child) {  // ended early: nothing to interrupt
      ended = true;
      break;
    }
  }
  if (ended) {
    // Nothing to send.
  } else if (run.prompted && signal_number == SIGINT) {
    termios mode{};
    // SIGINT is sent as the terminal's own interrupt character, 0x03 when the modes cannot be
    // read, so the terminal raises it for the foreground group as a keypress would; if that write
    // fails, the child is signalled directly.
    const char interrupt =
        slave >= 0 && tcgetattr(slave, &mode) == 0 ? static_cast<char>(mode.c_cc[VINTR]) : '\x03';
    if (write(master, &interrupt, 1) != 1) kill(child, SIGINT);
  } else if (run.prompted) {
    kill(child, signal_number);
  } else {
    // No prompt came before the deadline, so the child is killed outright.
    kill(child, SIGKILL);
  }
  // Output keeps being read while waiting, so the child does not stall on a full terminal buffer;
  // after the deadline SIGKILL is sent on each pass until it ends.
  while (!ended) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child) break;
    if (waited < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
    read_some(20);
  }
  // Whatever the child wrote last is drained before the descriptors close.
  while (read_some(0)) {
  }
  if (status != -1) {
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  // Read after the child has ended, so it tells whether the program left echo on.
  run.echo_on = echo_is_on();
  if (slave >= 0) close(slave);
  close(master);
#endif
  return run;
}

std::vector<int> CatchableEndingSignals() {
#if defined(_WIN32)
  return {};
#else
  return {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
#endif
}

StoppedRun RunStoppedAtTerminalPrompt(const std::vector<std::string>& argv,
                                      const std::string& prompt, int timeout_seconds) {
  StoppedRun run;
#if defined(_WIN32)
  (void)argv;
  (void)prompt;
  (void)timeout_seconds;
#else
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    if (master >= 0) close(master);
    return run;
  }
  const std::string slave_path = ptsname(master);
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (std::string& argument : copies) args.push_back(argument.data());
  args.push_back(nullptr);
  // The shell reports what it saw in the bits of its exit status.
  enum : int {
    kPrompted = 1,
    kStopped = 2,
    kEchoOnStopped = 4,
    kEchoOffAgain = 8,
    kInterrupted = 16,
    kEchoOnAtEnd = 32
  };
  std::fflush(nullptr);
  // An intermediate shell process becomes the session leader and runs the program as a job, so it
  // can stop and continue it the way a shell's job control does.
  const pid_t shell = fork();
  if (shell < 0) {
    close(master);
    return run;
  }
  if (shell == 0) {
    setsid();
    const int slave = open(slave_path.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
#if defined(TIOCSCTTY)
    ioctl(slave, TIOCSCTTY, 0);
#endif
    signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal to and fro
    const pid_t job = fork();
    if (job < 0) _exit(126);
    if (job == 0) {
      // The job gets its own process group and takes the terminal's foreground, so the suspend and
      // interrupt characters reach it; SIGTTOU returns to its default before the program starts.
      setpgid(0, 0);
      tcsetpgrp(slave, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      if (dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(127);
      close(master);
      execvp(args[0], args.data());
      _exit(127);
    }
    // The parent sets the group as well, so the group exists whichever process runs first.
    setpgid(job, job);
    const auto echo_on = [slave] {
      termios mode{};
      return tcgetattr(slave, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
    };
    const auto control_char = [slave](int index, char fallback) {
      termios mode{};
      return tcgetattr(slave, &mode) == 0 ? static_cast<char>(mode.c_cc[index]) : fallback;
    };
    std::string output;
    // Each wait polls |done| about every 20 ms while draining the terminal, for up to
    // |timeout_seconds|, and checks it once more at the end.
    const auto wait_for = [&](const std::function<bool()>& done) {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
      while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 20) > 0) {
          char buffer[256];
          const ssize_t count = read(master, buffer, sizeof(buffer));
          if (count > 0) output.append(buffer, static_cast<std::size_t>(count));
        }
      }
      return done();
    };
    int seen = 0;
    int status = 0;
    if (wait_for([&] { return output.find(prompt) != std::string::npos && !echo_on(); })) {
      seen |= kPrompted;
      // The suspend character, 0x1a when the modes cannot be read, makes the terminal stop the
      // foreground job; WUNTRACED lets waitpid report that stop.
      const char suspend = control_char(VSUSP, '\x1a');
      if (write(master, &suspend, 1) == 1 && waitpid(job, &status, WUNTRACED) == job &&
          WIFSTOPPED(status)) {
        seen |= kStopped;
        if (echo_on()) seen |= kEchoOnStopped;
        tcsetpgrp(slave, job);  // fg
        // The negative id sends SIGCONT to the whole process group of the job.
        kill(-job, SIGCONT);
        if (wait_for([&] { return !echo_on(); })) seen |= kEchoOffAgain;
      }
    }
    const char interrupt = control_char(VINTR, '\x03');
    if (write(master, &interrupt, 1) != 1) kill(-job, SIGINT);
    bool ended = false;
    // The assignment inside the check records whether the job was reaped before the deadline.
    wait_for([&] { return ended = waitpid(job, &status, WNOHANG) == job; });
    if (!ended) {
      // A job still running is killed and reaped so it does not outlive the shell.
      kill(-job, SIGKILL);
      waitpid(job, &status, 0);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
      seen |= kInterrupted;
    }
    if (echo_on()) seen |= kEchoOnAtEnd;
    // The seen bits become the shell's exit status, which the parent decodes below.
    _exit(seen);
  }
  int status = 0;
  while (waitpid(shell, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  close(master);
  // The six bits add up to at most 63, so a status of 64 or more (the shell's 126 for a failed
  // setup) or a shell ended by a signal leaves the run marked unsupported.
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 64) return run;
  const int seen = WEXITSTATUS(status);
  run.supported = true;
  run.prompted = (seen & kPrompted) != 0;
  run.stopped = (seen & kStopped) != 0;
  run.echo_on_while_stopped = (seen & kEchoOnStopped) != 0;
  run.echo_off_after_continue = (seen & kEchoOffAgain) != 0;
  run.ended_by_interrupt = (seen & kInterrupted) != 0;
  run.echo_on_at_end = (seen & kEchoOnAtEnd) != 0;
#endif
  return run;
}

std::vector<int> EveryCatchableEndingSignal() {
#if defined(_WIN32)
  return {};
#else
  return {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
          SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGXFSZ, SIGABRT};
#endif
}

std::optional<int> ChildSignalWithFileSizeLimit(std::size_t limit_bytes,
                                                const std::function<int()>& body) {
#if defined(_WIN32)
  (void)limit_bytes;
  (void)body;
  return std::nullopt;
#else
  return ChildSignal([&] {
    rlimit limit{};
    limit.rlim_cur = limit_bytes;
    limit.rlim_max = limit_bytes;
    // A limit that cannot be set ends the child with 125, which ChildSignal reports as 0 since no
    // signal ended it.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 125;
    // SIGXFSZ is left at its default here, so a write past the limit ends the child with that
    // signal, unlike in RunWithFileSizeLimit.
    return body();
  });
#endif
}

bool ExchangeNames(const std::string& a, const std::string& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  // renameat2 with RENAME_EXCHANGE swaps the two entries in one step; both must already exist.
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)a;
  (void)b;
  return false;
#endif
}

int StressRounds(int rounds) {
  const std::optional<std::string> value = GetEnv("BREVIMO_STRESS_ROUNDS");
  if (!value || value->empty()) return rounds;
  // atoi stops at the first non-digit, so "12x" asks for 12 while "abc", "0" or a negative number
  // keep the caller's |rounds|.
  const int asked = std::atoi(value->c_str());
  return asked > 0 ? asked : rounds;
}

bool HostToolsAvailable() {
#if defined(_WIN32)
  return false;
#else
  return true;
#endif
}

TempDir::TempDir(const std::string& prefix) {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried; create_directory fails on a name that exists, and if every
  // attempt fails |path_| stays empty.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The whole tree goes, and errors are ignored so the destructor never throws.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

ScopedUmask::ScopedUmask(unsigned int mask) {
#if defined(_WIN32)
  (void)mask;
#else
  // umask returns the previous mask, which the destructor puts back.
  saved_ = static_cast<unsigned int>(umask(static_cast<mode_t>(mask)));
#endif
}

ScopedUmask::~ScopedUmask() {
#if !defined(_WIN32)
  umask(static_cast<mode_t>(saved_));
#endif
}

FileHold::~FileHold() {
#if defined(_WIN32)
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#endif
}

bool FileHold::Hold(const std::filesystem::path& path) {
#if defined(_WIN32)
  // Sharing for reading only lets others read the file while it is held, but not open it for
  // writing, delete or rename it.
  handle_ = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle_ != INVALID_HANDLE_VALUE;
#else
  (void)path;
  return false;
#endif
}

ForkedChild::ForkedChild(const std::function<int()>& body, const std::optional<FileOwner>& run_as) {
#if !defined(_WIN32)
  std::fflush(nullptr);
  // A failed fork leaves -1 here, so Wait and Stop do nothing.
  pid_ = static_cast<long>(fork());
  if (pid_ == 0) {
    // A failed account switch ends the child with 125 before |body| runs.
    if (run_as && !internal::BecomeAccount(*run_as)) _exit(125);
    _exit(body());
  }
#else
  (void)body;
  (void)run_as;
#endif
}

int ForkedChild::Wait() {
  int result = -1;
#if !defined(_WIN32)
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  // A child ended by a signal gives -1; |pid_| is cleared, so a second Wait also returns -1.
  if (WIFEXITED(status)) result = WEXITSTATUS(status);
  pid_ = -1;
#endif
  return result;
}

void ForkedChild::Stop() {
#if !defined(_WIN32)
  if (pid_ <= 0) return;
  // The child is killed and reaped; after Wait or a failed fork this does nothing.
  kill(static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
#endif
}

}  // namespace brevimo_test
