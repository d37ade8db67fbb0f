// The opening every command shares: help, options, usage errors.
#include "tool/cli/command.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tool/cli/command_line.h"
#include "tool/cli/help_text.h"
#include "tool/cli/output.h"
#include "tool/system/private_memory.h"

namespace brevimo_tool {
namespace {

// Declares tells whether |table| declares |option|.
bool Declares(OptionTable table, const OptionRule& option) {
  // Rules are compared by long name only, so a table's own rule named "version" counts as
  // declaring it.
  for (const OptionRule& rule : table) {
    if (rule.name == option.name) return true;
  }
  return false;
}

ExitStatus ShowHelp(const Command& command, std::string_view name) {
  Print(HelpText(command, name));
  return ExitStatus::kSuccess;
}

ExitStatus ShowVersion() {
  Print("brevimo " BREVIMO_VERSION "\n");
  return ExitStatus::kSuccess;
}

// LastWord returns the word that names |command| in its group.
std::string_view LastWord(const Command& command) {
  // The word after the last space names the command: "brevimo otp code" gives "code", and a name
  // without a space is its own word.
  const std::size_t space = command.name.rfind(' ');
  return space == std::string_view::npos ? command.name : command.name.substr(space + 1);
}

ExitStatus RunGroup(const Command& group, std::string_view name, const Arguments& args) {
  // A group looks only at args[0]; a "--help" later on goes to the chosen command with the rest.
  if (args.empty()) return UsageError(name, "missing command");
  if (args[0] == "--help" || args[0] == "-h") return ShowHelp(group, name);
  if (args[0] == "--version" && Declares(group.options, kVersionOption)) return ShowVersion();
  const Command* command = FindCommand(group, args[0]);
  if (command == nullptr) return UsageError(name, "unknown command '" + args[0] + "'");
  // The command runs under its own full declared name, not under |name|, so its messages use that
  // name.
  return RunCommand(*command, command->name, Arguments(args.begin() + 1, args.end()));
}

}  // namespace

ExitStatus RunCommand(const Command& command, std::string_view name, const Arguments& args) {
  // A null |run| marks a group. WantsHelp comes before parsing, so "--help" still shows the help
  // beside an unknown option.
  if (command.run == nullptr) return RunGroup(command, name, args);
  if (WantsHelp(args)) return ShowHelp(command, name);
  std::string error;
  const std::optional<Options> options = ParseOptions(args, command.options, error);
  if (!options) return UsageError(name, error);
  // Help and version found by the parser, abbreviated or bundled, are honoured before the required
  // options are checked, so they work without them.
  if (options->Has(kHelpOption)) return ShowHelp(command, name);
  if (options->Has(kVersionOption)) return ShowVersion();
  if (!CheckOptionRules(*options, command.options, error)) return UsageError(name, error);
  // The memory is made private only after every usage error is out of the way, just before the
  // command's own code can read a secret.
  if (command.holds_secrets) KeepMemoryPrivate();
  return command.run(name, *options);
}

const Command* FindCommand(const Command& group, std::string_view word) {
  for (const Command* command : group.commands) {
    if (LastWord(*command) == word) return command;
  }
  return nullptr;
}

ExitStatus RefuseOperands(std::string_view name, const Options& options, std::string_view why) {
  // The caller must have operands: front() is only valid when there is at least one.
  return UsageError(name,
                    "unexpected argument '" + options.operands().front() + "'" + std::string(why));
}

}  // namespace brevimo_tool
