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

#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/output.h"
#include "tool/command_table.h"
#include "tool/commands/commands.h"
#include "tool/common/error_text.h"
#include "tool/system/descriptors.h"
#include "tool/system/program_arguments.h"
#include "tool/terminal/standard_streams.h"

namespace brevimo_tool {
namespace {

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
// failure whatever the command said. A command that exits as sha256sum
// (the digest commands) reports it as sha256sum does, with status 1 like
// its other failures.
int Finish(ExitStatus status, const Command* command) {
  if (!FinishOutput()) {
    if (command != nullptr && command->exits_as_sha256sum) {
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
      const brevimo_tool::Command& sha256 = brevimo_tool::kSha256Command;
      return brevimo_tool::Finish(brevimo_tool::RunCommand(sha256, "sha256sum", args), &sha256);
    }
    const brevimo_tool::Command& brevimo = brevimo_tool::kBrevimo;
    const brevimo_tool::Command* command =
        args.empty() ? nullptr : brevimo_tool::FindCommand(brevimo, args[0]);
    return brevimo_tool::Finish(brevimo_tool::RunCommand(brevimo, brevimo.name, args), command);
  } catch (const std::bad_alloc&) {
    ReportError("out of memory");
  } catch (const std::exception& error) {
    ReportError(error.what());
  } catch (...) {
    ReportError("unexpected error");
  }
  return static_cast<int>(brevimo_tool::ExitStatus::kBadInput);
}
