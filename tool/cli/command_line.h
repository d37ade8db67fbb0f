// The tool's command-line conventions: exit statuses, the table of options
// a command declares, and an option parser that follows the GNU
// conventions and reads that table.
#ifndef BREVIMO_TOOL_CLI_COMMAND_LINE_H_
#define BREVIMO_TOOL_CLI_COMMAND_LINE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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
// when |short_name| is set. Options without a value are flags. The same
// row gives the option's entry in the command's help: "--name VALUE" (its
// |value_name|) and |help|, the lines that describe it, '\n' between them.
// A row without a name is no option: its |help| is a heading of the list.
//
// |required| marks an option the command does not run without, checked by
// CheckOptionRules for every command. An option is declared once as a
// constant, which the rows of every table that takes it repeat (WithHelp
// gives a row its own help) and through which the command reads it:
// Options::Value(kSecretFileOption), never a name typed again.
struct OptionRule {
  std::string_view name;
  bool takes_value = false;
  char short_name = '\0';
  std::string_view value_name = {};
  std::string_view help = {};
  bool required = false;
};

// WithHelp returns |rule| with the help |help|: the same option, described
// as another command needs it.
constexpr OptionRule WithHelp(OptionRule rule, std::string_view help) {
  rule.help = help;
  return rule;
}

// Required returns |rule| marked required.
constexpr OptionRule Required(OptionRule rule) {
  rule.required = true;
  return rule;
}

// TableOf is a view of a table declared once, an array or a vector, that
// outlives it.
template <typename Row>
class TableOf {
 public:
  constexpr TableOf() noexcept = default;
  template <std::size_t kSize>
  constexpr TableOf(const Row (&rows)[kSize]) noexcept : begin_(rows), size_(kSize) {}
  TableOf(const std::vector<Row>& rows) noexcept : begin_(rows.data()), size_(rows.size()) {}

  constexpr const Row* begin() const { return begin_; }
  constexpr const Row* end() const { return begin_ + size_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

 private:
  const Row* begin_ = nullptr;
  std::size_t size_ = 0;
};

// OptionTable is a command's options, each declared once: the parser, the
// command's help and the documentation's drift tests read it.
using OptionTable = TableOf<OptionRule>;

// Options is a parsed command line: the options given, in order, and the
// operands in order. Options are read through the constants of their rows,
// so that a misspelt option does not compile.
class Options {
 public:
  // Has tells whether |option| was given.
  bool Has(const OptionRule& option) const { return Value(option) != nullptr; }
  // Value returns the option's value ("" for a flag), or null when absent.
  // An option given more than once has the value it was given last.
  const std::string* Value(const OptionRule& option) const;
  // Not by a name typed out: through the option's constant.
  bool Has(std::string_view name) const = delete;
  const std::string* Value(std::string_view name) const = delete;
  // LastOf returns which of |options| was given last, or null when none
  // was: for options that override one another (--binary, --text).
  const OptionRule* LastOf(std::initializer_list<const OptionRule*> options) const;
  const Arguments& operands() const { return operands_; }

 private:
  friend std::optional<Options> ParseOptions(const Arguments& args, OptionTable rules,
                                             std::string& error);
  std::vector<std::pair<std::string, std::string>> given_;
  Arguments operands_;
};

// ParseOptions splits |args| into options and operands, the GNU way:
// options may come before, between or after operands; "--" ends them and a
// lone "-" is an operand (standard input); one-letter flags may be bundled
// ("-cw"), and the last letter of a bundle may take its value from the rest
// of the word or the next argument ("-n5", "-n 5"); a long option may be
// abbreviated to any prefix that names only it ("--che"), and takes its
// value as "--name=value" or "--name value"; an option may be repeated.
// Fails, saying why in |error|, on an unknown or ambiguous option or a
// missing or unexpected value.
std::optional<Options> ParseOptions(const Arguments& args, OptionTable rules, std::string& error);

// CheckOptionRules checks that |options| has every option that |rules|
// marks required. False, with |error| set, when one is missing; the error
// names them all, in the table's order, as the command's usage says them
// together: "--secret-file is required", "--user, --role and --company are
// required".
bool CheckOptionRules(const Options& options, OptionTable rules, std::string& error);

// WantsHelp tells whether "--help" or "-h" comes before any "--".
bool WantsHelp(const Arguments& args);

// IntegerOption reads |option| as a whole number within [min, max], or
// gives |fallback| when the option is absent. Fails with |error| set to a
// message naming the option and the allowed range.
std::optional<std::int64_t> IntegerOption(const Options& options, const OptionRule& option,
                                          std::int64_t min, std::int64_t max, std::int64_t fallback,
                                          std::string& error);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_CLI_COMMAND_LINE_H_
