// brevimo: the engines' command-line tool. Digests of files, PBKDF2 password
// hashes, standard one-time codes (RFC 6238) with their enrolment QR code,
// the engine's own codes, and session tokens.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "platform.h"

namespace brevimo_tool {
namespace {

constexpr char kHelp[] = R"(usage: brevimo <command> [<args>]

Commands:
  sha256        print or check SHA-256 digests of files (like sha256sum)
  hmac-sha256   print HMAC-SHA-256 digests of files under a key from a file
  password      hash a password, or verify one against its stored hash
  otp           enrol, compute and verify one-time codes
  token         verify a session token

Options:
  -h, --help    show this help; 'brevimo <command> --help' shows a command's
  --version     print the version

Exit status: 0 on success, 1 when a check or verification fails, 2 on a
usage error or bad input. Secrets are read from files or standard input,
never from the command line.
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

// Finish flushes standard output; output that could not be written is a
// failure whatever the command said.
int Finish(ExitStatus status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    ReportError("cannot write standard output");
    return static_cast<int>(ExitStatus::kBadInput);
  }
  return static_cast<int>(status);
}

}  // namespace
}  // namespace brevimo_tool

int main(int argc, char** argv) {
  using brevimo_tool::ReportError;
  try {
    const brevimo_tool::StandardStreams streams;
    return brevimo_tool::Finish(brevimo_tool::Run(brevimo_tool::CommandLineArguments(argc, argv)));
  } catch (const std::bad_alloc&) {
    ReportError("out of memory");
  } catch (const std::exception& error) {
    ReportError(error.what());
  } catch (...) {
    ReportError("unexpected error");
  }
  return static_cast<int>(brevimo_tool::ExitStatus::kBadInput);
}
