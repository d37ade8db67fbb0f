// brevimo: the engines' command-line tool. Digests of files, PBKDF2 password
// hashes, standard one-time codes (RFC 6238) with their enrolment QR code,
// the engine's own codes, and session tokens.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/error_text.h"
#include "cli/output.h"
#include "system/descriptors.h"
#include "system/program_arguments.h"
#include "system/standard_streams.h"

namespace brevimo_tool {
namespace {

constexpr char kHelp[] = R"(usage: brevimo <command> [<args>]

Commands:
  sha256        print or check SHA-256 digests of files (sha256sum's options
                and output; started as "sha256sum" it is this command)
  hmac-sha256   print HMAC-SHA-256 digests of files under a key from a file
  password      hash a password, or verify one against its stored hash
  otp           enrol, import, compute and verify one-time codes
  token         make and verify session tokens

Options:
  -h, --help    show this help; 'brevimo <command> --help' shows a command's
  --version     print the version

Exit status: 0 on success, 1 when a check or verification fails, 2 on a
usage error or bad input; sha256 and hmac-sha256 exit as sha256sum does (1
for any failure, 2 for a usage error). Secrets are read from files or
standard input, never from the command line.
)";

ExitStatus Run(const Arguments& args) {
  if (!args.empty() && args[0] == "--version") {
    Print("brevimo " BREVIMO_VERSION "\n");
    return ExitStatus::kSuccess;
  }
  static const std::vector<Command> kCommands = {
      {"sha256", RunSha256},     {"hmac-sha256", RunHmacSha256},
      {"password", RunPassword}, {"otp", RunOtp},
      {"token", RunToken},
  };
  return Dispatch("brevimo", kHelp, kCommands, args);
}

// StartedAsSha256sum tells whether the program was started under the name
// sha256sum (sha256sum.exe), through a link or copy so named, to stand in
// for coreutils sha256sum. The case of letters does not count: Windows
// hands over the name as it was typed.
bool StartedAsSha256sum(const char* program) {
  if (program == nullptr) return false;
  std::string_view name(program);
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "sha256sum" || lower == "sha256sum.exe";
}

// Finish flushes standard output; output that could not be written is a
// failure whatever the command said. The digest commands report it as
// sha256sum does, with status 1 like their other failures.
int Finish(ExitStatus status, bool digest_command) {
  if (!FinishOutput()) {
    if (digest_command) {
      // sha256sum gives a reason only when standard output was closed: the
      // reason its descriptor cannot be closed at the end.
      ReportError(StandardOutputClosed() ? "write error: " + ErrorText(EBADF) : "write error");
      return static_cast<int>(ExitStatus::kCheckFailed);
    }
    ReportError("cannot write standard output");
    return static_cast<int>(ExitStatus::kBadInput);
  }
  return static_cast<int>(status);
}

}  // namespace
}  // namespace brevimo_tool

int main(int argc, char** argv) {
  using brevimo_tool::ReportError;
  // Before anything opens a file that would take a closed stream's place.
  brevimo_tool::ReserveStandardDescriptors();
  try {
    const brevimo_tool::StandardStreams streams;
    const brevimo_tool::Arguments args = brevimo_tool::CommandLineArguments(argc, argv);
    if (argc > 0 && brevimo_tool::StartedAsSha256sum(argv[0])) {
      brevimo_tool::SetProgramName("sha256sum");
      return brevimo_tool::Finish(brevimo_tool::RunSha256sum(args), true);
    }
    const bool digest_command = !args.empty() && (args[0] == "sha256" || args[0] == "hmac-sha256");
    return brevimo_tool::Finish(brevimo_tool::Run(args), digest_command);
  } catch (const std::bad_alloc&) {
    ReportError("out of memory");
  } catch (const std::exception& error) {
    ReportError(error.what());
  } catch (...) {
    ReportError("unexpected error");
  }
  return static_cast<int>(brevimo_tool::ExitStatus::kBadInput);
}
