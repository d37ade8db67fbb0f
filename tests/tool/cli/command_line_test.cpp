// The tool's option parser: the GNU conventions every command gets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tool/cli/command_line.h"

namespace {

using brevimo_tool::Arguments;
using brevimo_tool::OptionRule;
using brevimo_tool::Options;

// The fields given are the long name, whether a value follows, and the short letter; kStatus and
// kStrict have a long name alone.
constexpr OptionRule kCheck{"check", false, 'c'};
constexpr OptionRule kWarn{"warn", false, 'w'};
constexpr OptionRule kStatus{"status"};
constexpr OptionRule kStrict{"strict"};
// The table's order, not the command line's, is the order Described prints options in.
const std::vector<OptionRule> kRules = {
    kCheck, kWarn, kStatus, kStrict, {"digits", true, 'n'}, {"key-file", true},
};

// Described lists the options given (with their values) and the operands.
std::string Described(const Options& options) {
  // Walking kRules rather than the arguments means a repeated option shows once, with its last
  // value: "--digits=1 -n2 -c -c" gives "check digits=2 |".
  std::string text;
  for (const OptionRule& rule : kRules) {
    const std::string* value = options.Value(rule);
    if (value == nullptr) continue;
    // A flag prints its name alone; an option with a value prints name=value, even when the value
    // is empty, as in "key-file=".
    text += std::string(rule.name) + (rule.takes_value ? "=" + *value : "") + " ";
  }
  text += "|";
  for (const std::string& operand : options.operands()) text += " " + operand;
  return text;
}

// Rows show unique prefixes accepted, short flags bundled with a value taking the next argument,
// "--" ending options, and "-" or "" read as operands.
TEST(CommandLineTest, ParsesTheGnuWay) {
  static const struct {
    Arguments args;
    const char* parsed;  // or the error
  } kCases[] = {
      {{"-c", "a", "-w"}, "check warn | a"},
      {{"-cw", "a"}, "check warn | a"},
      {{"--che", "--stat", "--str"}, "check status strict |"},
      {{"-n5"}, "digits=5 |"},
      {{"-cn", "5", "a"}, "check digits=5 | a"},
      {{"--digits=5"}, "digits=5 |"},
      {{"--dig", "-5"}, "digits=-5 |"},
      {{"--key-file="}, "key-file= |"},
      {{"--digits=1", "-n2", "-c", "-c"}, "check digits=2 |"},
      {{"a", "--", "-c", "-", "--"}, "| a -c - --"},
      {{"-", ""}, "| - "},
      {{"--s"}, "option '--s' is ambiguous; possibilities: '--status' '--strict'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-cx"}, "unknown option '-x'"},
      {{"--check=yes"}, "option '--check' takes no value"},
      {{"--digits"}, "option '--digits' needs a value"},
      {{"-cn"}, "option '--digits' needs a value"},
  };
  for (const auto& c : kCases) {
    std::string error;
    const std::optional<Options> options = brevimo_tool::ParseOptions(c.args, kRules, error);
    // A failed parse compares its error instead, so one column holds either outcome.
    EXPECT_EQ(options ? Described(*options) : error, c.parsed) << c.args.front();
  }

  std::string error;
  const std::optional<Options> options =
      brevimo_tool::ParseOptions({"-w", "--status", "-c", "--warn"}, kRules, error);
  ASSERT_TRUE(options) << error;
  // LastOf returns the rule among those given that appeared latest: --warn, last on the line,
  // beats --status, and --status beats --strict, which never appeared.
  EXPECT_EQ(options->LastOf({&kStatus, &kWarn}), &kWarn);
  EXPECT_EQ(options->LastOf({&kStrict, &kStatus}), &kStatus);
  // None of the rules given appeared, so there is no last one.
  EXPECT_EQ(options->LastOf({&kStrict}), nullptr);
}

TEST(CommandLineTest, RequiredOptions) {
  // The sixth field marks an option required; the fourth and fifth are the value name and
  // description.
  const std::vector<OptionRule> one = {{"key-file", true, '\0', "", "", true}, kCheck};
  const std::vector<OptionRule> three = {{"user", true, '\0', "", "", true},
                                         kCheck,
                                         {"role", true, '\0', "", "", true},
                                         {"company", true, '\0', "", "", true}};
  const struct {
    const std::vector<OptionRule>* rules;
    Arguments args;
    const char* error;  // "" when the rules hold
  } kCases[] = {
      {&one, {"--key-file", "k"}, ""},
      {&one, {"--key-file="}, ""},  // given, if empty: its value is the command's to judge
      {&one, {"-c", "k"}, "--key-file is required"},  // an operand is no option
      {&one, {}, "--key-file is required"},
      {&three, {"--user", "u", "--role", "r", "--company", "c"}, ""},
      // Any one missing names them all, as the usage does.
      {&three, {"--user", "u", "--role", "r"}, "--user, --role and --company are required"},
      {&three, {"-c"}, "--user, --role and --company are required"},
      {&kRules, {}, ""},  // a table without required options
  };
  for (const auto& c : kCases) {
    std::string error;
    const std::optional<Options> options = brevimo_tool::ParseOptions(c.args, *c.rules, error);
    // Parsing never enforces required options; every row must parse, and CheckOptionRules judges
    // them afterwards, filling error when they fail.
    ASSERT_TRUE(options) << error;
    const bool held = brevimo_tool::CheckOptionRules(*options, *c.rules, error);
    EXPECT_EQ(held ? "" : error, c.error) << testing::PrintToString(c.args);
    // Success and the error text agree: the rules hold exactly when no error is expected.
    EXPECT_EQ(held, std::string(c.error).empty());
  }
}

}  // namespace
