// The tool's command-line conventions: exit statuses, commands and their
// subcommands, a small option parser for "--name value", "--name=value" and
// one-letter flags, and strict number parsing for option values.
#ifndef BREVIMO_TOOL_COMMAND_LINE_H_
#define BREVIMO_TOOL_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brevimo_tool {

// ExitStatus is the program's exit status.
enum class ExitStatus : int {
  kSuccess = 0,
  kCheckFailed = 1,  // a check or verification said no
  kBadInput = 2,     // a usage error, bad input, or a file that cannot be read or written
};

using Arguments = std::vector<std::string>;

// OptionRule describes one option a command accepts: "--name", and "-x"
// when |short_name| is set. Options without a value are flags.
struct OptionRule {
  std::string_view name;
  bool takes_value = false;
  char short_name = '\0';
};

// Options is a parsed command line: the options given, each at most once,
// and the operands in order.
class Options {
 public:
  // Has tells whether the option |name| was given.
  bool Has(std::string_view name) const { return Value(name) != nullptr; }
  // Value returns the option's value ("" for a flag), or null when absent.
  const std::string* Value(std::string_view name) const;
  const Arguments& operands() const { return operands_; }

 private:
  friend std::optional<Options> ParseOptions(const Arguments& args,
                                             const std::vector<OptionRule>& rules,
                                             std::string& error);
  std::vector<std::pair<std::string, std::string>> given_;
  Arguments operands_;
};

// ParseOptions splits |args| into options and operands. Options may come
// before, between or after operands; "--" ends them, and a lone "-" is an
// operand (standard input). Fails, saying why in |error|, on an unknown
// option, a missing or unexpected value, or an option given twice.
std::optional<Options> ParseOptions(const Arguments& args, const std::vector<OptionRule>& rules,
                                    std::string& error);

// WantsHelp tells whether "--help" or "-h" comes before any "--".
bool WantsHelp(const Arguments& args);

// ParseInteger reads a whole decimal integer (an optional '-' then digits,
// nothing else) within [min, max]; nothing when the text is not one.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min, std::int64_t max);

// IntegerOption reads the option |name| as an integer within [min, max], or
// gives |fallback| when the option is absent. Fails with |error| set to a
// message naming the option and the allowed range.
std::optional<std::int64_t> IntegerOption(const Options& options, std::string_view name,
                                          std::int64_t min, std::int64_t max, std::int64_t fallback,
                                          std::string& error);

// Command is one entry of a table of commands.
struct Command {
  std::string_view name;
  ExitStatus (*run)(const Arguments& args);
};

// Dispatch runs the command named by the first argument among |commands|
// with the remaining arguments. "--help" or "-h" in its place prints |help|;
// no name or an unknown one is a usage error of |group| ("brevimo otp").
ExitStatus Dispatch(std::string_view group, std::string_view help,
                    const std::vector<Command>& commands, const Arguments& args);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMAND_LINE_H_
