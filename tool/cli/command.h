// A command of the tool declared once: its name, its table of options, its
// help and what runs it, or, for a group ("brevimo otp"), its commands. One
// opening serves them all: the help, the parsing of the options and the
// usage errors; the command's own code starts with its options parsed.
#ifndef BREVIMO_TOOL_CLI_COMMAND_H_
#define BREVIMO_TOOL_CLI_COMMAND_H_

#include <cstddef>
#include <string_view>

#include "tool/cli/command_line.h"

namespace brevimo_tool {

struct Command;

// CommandTable is a group's commands, in the order its help lists them.
using CommandTable = TableOf<const Command*>;

// HelpLayout is how a help text lays out its option list.
struct HelpLayout {
  // The column where the descriptions start; 0 for a help without an
  // option list.
  std::size_t column = 0;
  // GNU style, as sha256sum's help: "-j, --jobs=N", and a long option
  // without a letter indented as if it had one.
  bool gnu = false;
};

// Command is one command, or a group of them.
//
// A command takes "--help" or "-h" anywhere before "--" for its help, then
// its options and operands as ParseOptions reads them, against |options|;
// a table that declares "help" or "version" has them parsed like its other
// options too, abbreviated or bundled; then a required option missing
// (CheckOptionRules) is a usage error. A group reads its first word only:
// "--help" or "-h" for its help, "--version" when its table declares it,
// or the name of one of its commands, which takes the rest.
//
// Its help is |help|, then, for a layout with a column, the list of its
// options (a group's: those of its commands) and "-h, --help" unless the
// table lists it, then |help_end|.
struct Command {
  std::string_view name = {};  // in full, "brevimo otp code"; the last word names it in its group
  OptionTable options = {};
  std::string_view help = {};
  HelpLayout layout = {};
  std::string_view help_end = {};
  // A command's own code, given its options parsed and the name it runs
  // under ("sha256sum" for brevimo sha256 started so).
  ExitStatus (*run)(std::string_view name, const Options& options) = nullptr;
  CommandTable commands = {};  // a group's
  // Every failure ends with status 1, as sha256sum's do, one to write
  // standard output included.
  bool exits_as_sha256sum = false;
  // It reads or makes a secret (a key, a password, a one-time-code secret):
  // the process keeps its memory from other processes before it runs
  // (system/private_memory.h).
  bool holds_secrets = false;
};

// kHelpOption is "-h, --help" in a table that parses it as an option, and
// kVersionOption "--version".
inline constexpr OptionRule kHelpOption{"help", false, 'h', "", "show this help"};
inline constexpr OptionRule kVersionOption{"version", false, '\0', "", "print the version"};

// RunCommand runs |command| with |args|, the words after its name, under
// |name| ("brevimo sha256", or "sha256sum").
ExitStatus RunCommand(const Command& command, std::string_view name, const Arguments& args);

// FindCommand returns the command of |group| named |word|, or null.
const Command* FindCommand(const Command& group, std::string_view word);

// RefuseOperands reports the first operand of a command that takes none as
// a usage error of |name|, followed by |why| (" (the token is read from
// standard input)"). Returns ExitStatus::kBadInput.
ExitStatus RefuseOperands(std::string_view name, const Options& options, std::string_view why = "");

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CLI_COMMAND_H_
