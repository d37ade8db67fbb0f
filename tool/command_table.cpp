// brevimo: the program's own help and options, and its table of commands,
// beside main.cpp, which runs it.
#include "tool/command_table.h"

#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/commands/commands.h"

namespace brevimo_tool {
namespace {

// HelpText puts the option list right after this text's closing "Options:" line, with descriptions
// from column 16, where the command descriptions above also start ("  sha256" plus eight spaces).
constexpr char kHelp[] = R"(usage: brevimo <command> [<args>]

Commands:
  sha256        print or check SHA-256 digests of files (sha256sum's options
                and output; started as "sha256sum" it is this command)
  hmac-sha256   print HMAC-SHA-256 digests of files under a key from a file
  password      hash a password, or verify one against its stored hash
  otp           enrol, import, compute and verify one-time codes
  token         make and verify session tokens

Options:
)";

constexpr char kHelpEnd[] = R"(
Exit status: 0 on success, 1 when a check or verification fails, 2 on a
usage error or bad input; sha256 and hmac-sha256 exit as sha256sum does (1
for any failure, 2 for a usage error). Secrets are read from files or
standard input, never from the command line.
)";

// This row is named "help", so ListedOptions counts help as listed and adds no kHelpOption row of
// its own.
constexpr OptionRule kOptions[] = {
    {"help", false, 'h', "", "show this help; 'brevimo <command> --help' shows a command's"},
    kVersionOption,
};

constexpr const Command* kCommands[] = {
    &kSha256Command, &kHmacSha256Command, &kPasswordCommand, &kOtpCommand, &kTokenCommand,
};

}  // namespace

// {16} is the help's column; with options of its own, kBrevimo's help lists those and not its
// commands' options.
const Command kBrevimo = {"brevimo", kOptions, kHelp, {16}, kHelpEnd, nullptr, kCommands};

}  // namespace brevimo_tool
