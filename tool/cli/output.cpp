// Standard output and standard error of the tool.
#include "tool/cli/output.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace brevimo_tool {

namespace {

const char* program_name = "brevimo";

}  // namespace

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void FlushOutput() { std::fflush(stdout); }

bool FinishOutput() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

void SetProgramName(const char* name) { program_name = name; }

void ReportError(std::string_view message) {
  // No allocation here: this also reports running out of memory. A failed
  // flush leaves the error on standard output, reported when the run ends.
  std::fflush(stdout);
  std::fputs(program_name, stderr);
  std::fputs(": ", stderr);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
}

ExitStatus UsageError(std::string_view command, std::string_view message) {
  std::string text(message);
  text += " (see '";
  text.append(command);
  text += " --help')";
  ReportError(text);
  return ExitStatus::kBadInput;
}

ExitStatus InputError(std::string_view message) {
  ReportError(message);
  return ExitStatus::kBadInput;
}

}  // namespace brevimo_tool
