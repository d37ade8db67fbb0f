// The help text of a command, made from what the command declares: its
// text, and the option list drawn from its table of options.
#ifndef BREVIMO_TOOL_CLI_HELP_TEXT_H_
#define BREVIMO_TOOL_CLI_HELP_TEXT_H_

#include <string>
#include <string_view>

#include "tool/cli/command.h"

namespace brevimo_tool {

// HelpText returns the help of |command| run under |name|: where that is
// not the command's own name ("sha256sum" for "brevimo sha256"), it stands
// in its place throughout.
//
// Each option of the list is an entry: "-x, --name VALUE" (GNU style:
// "-x, --name=VALUE"), then its description from the layout's column on,
// or from the next line when the names reach the column. Options that
// follow one another with the same description share one entry, each
// named the short way: "-x", or "--name VALUE".
std::string HelpText(const Command& command, std::string_view name);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CLI_HELP_TEXT_H_
