// The cost of one process, from fork to exit, for short command lines run
// once per file (find -exec, hooks, loops): each command runs COUNT times
// in a row, started as a small launcher starts it (fork, exec, wait, its
// output to /dev/null), and the time of a run is the wall time of the batch
// over COUNT. ROUNDS rounds run every command in a rotating order, so that
// a change in the machine's load falls on all of them alike; the output is
// the median and the fastest time of a run, per command, in microseconds.
//
// usage: brevimo_process_cost [--rounds R] [--count N] -- LABEL PROGRAM [ARG]... [-- LABEL ...]
// Output, a line per command, in the order given:
//   <median us> <fastest us> <LABEL>
// A command that exits with a status other than 0 stops the benchmark.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string label;
  std::vector<char*> argv;   // null-terminated
  std::vector<double> runs;  // microseconds per process, one per round
};

// RunOnce starts |argv| with its output on |null_descriptor| and waits for
// it; false when it could not start or did not exit with status 0.
bool RunOnce(char* const* argv, int null_descriptor) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(null_descriptor, 1);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage() {
  std::fputs(
      "usage: brevimo_process_cost [--rounds R] [--count N] -- LABEL PROGRAM [ARG]... "
      "[-- LABEL PROGRAM [ARG]...]...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long rounds = 7;
  long count = 200;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    if (option == "--rounds") {
      rounds = std::strtol(argv[++i], nullptr, 10);
    } else if (option == "--count") {
      count = std::strtol(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (rounds < 1 || count < 1) return Usage();
  std::vector<Command> commands;
  for (; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      if (i + 2 >= argc) return Usage();
      commands.push_back({argv[++i], {}, {}});
      continue;
    }
    commands.back().argv.push_back(argv[i]);
  }
  if (commands.empty()) return Usage();
  for (Command& command : commands) {
    if (command.argv.empty()) return Usage();
    command.argv.push_back(nullptr);
  }

  const int null_descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_descriptor < 0) {
    std::perror("/dev/null");
    return 1;
  }
  for (long round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      Command& command = commands[(k + static_cast<std::size_t>(round)) % commands.size()];
      const auto start = std::chrono::steady_clock::now();
      for (long run = 0; run < count; ++run) {
        if (!RunOnce(command.argv.data(), null_descriptor)) {
          std::fprintf(stderr, "brevimo_process_cost: %s failed\n", command.label.c_str());
          return 1;
        }
      }
      const std::chrono::duration<double, std::micro> took =
          std::chrono::steady_clock::now() - start;
      command.runs.push_back(took.count() / static_cast<double>(count));
    }
  }
  for (const Command& command : commands) {
    std::printf("%.1f %.1f %s\n", Median(command.runs),
                *std::min_element(command.runs.begin(), command.runs.end()), command.label.c_str());
  }
  return 0;
}
