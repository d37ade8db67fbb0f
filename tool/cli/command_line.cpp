// Commands, options and numbers on the tool's command line.
#include "cli/command_line.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output.h"

namespace brevimo_tool {
namespace {

// FindLong finds the rule named |name| exactly, or else the one rule whose
// name starts with it. Several such rules make |name| ambiguous: |error|
// then names them all, as getopt does.
const OptionRule* FindLong(const std::vector<OptionRule>& rules, std::string_view name,
                           std::string& error) {
  const std::string display = "--" + std::string(name);
  if (name.empty()) {
    error = "unknown option '" + display + "'";
    return nullptr;
  }
  const OptionRule* found = nullptr;
  std::string candidates;
  std::size_t matches = 0;
  for (const OptionRule& rule : rules) {
    if (rule.name == name) return &rule;
    if (rule.name.substr(0, name.size()) == name) {
      found = &rule;
      candidates += " '--" + std::string(rule.name) + "'";
      ++matches;
    }
  }
  if (matches == 1) return found;
  error = matches == 0 ? "unknown option '" + display + "'"
                       : "option '" + display + "' is ambiguous; possibilities:" + candidates;
  return nullptr;
}

const OptionRule* FindShort(const std::vector<OptionRule>& rules, char name) {
  for (const OptionRule& rule : rules) {
    if (rule.short_name != '\0' && rule.short_name == name) return &rule;
  }
  return nullptr;
}

}  // namespace

const std::string* Options::Value(std::string_view name) const {
  for (auto given = given_.rbegin(); given != given_.rend(); ++given) {
    if (given->first == name) return &given->second;
  }
  return nullptr;
}

std::string_view Options::LastOf(std::initializer_list<std::string_view> names) const {
  for (auto given = given_.rbegin(); given != given_.rend(); ++given) {
    for (const std::string_view name : names) {
      if (given->first == name) return name;
    }
  }
  return {};
}

std::optional<Options> ParseOptions(const Arguments& args, const std::vector<OptionRule>& rules,
                                    std::string& error) {
  Options options;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      options.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }

    if (arg.compare(0, 2, "--") == 0) {
      const std::string_view body = std::string_view(arg).substr(2);
      const std::size_t equals = body.find('=');
      const OptionRule* rule = FindLong(rules, body.substr(0, equals), error);
      if (rule == nullptr) return std::nullopt;
      const std::string display = "--" + std::string(rule->name);
      std::string value;
      if (equals != std::string_view::npos) {
        if (!rule->takes_value) {
          error = "option '" + display + "' takes no value";
          return std::nullopt;
        }
        value = std::string(body.substr(equals + 1));
      } else if (rule->takes_value) {
        if (i + 1 == args.size()) {
          error = "option '" + display + "' needs a value";
          return std::nullopt;
        }
        value = args[++i];  // taken as it stands, even when it starts with '-'
      }
      options.given_.emplace_back(std::string(rule->name), std::move(value));
      continue;
    }

    // One or more one-letter options: "-c", "-cw", "-n5".
    for (std::size_t letter = 1; letter < arg.size(); ++letter) {
      const OptionRule* rule = FindShort(rules, arg[letter]);
      if (rule == nullptr) {
        error = "unknown option '-" + std::string(1, arg[letter]) + "'";
        return std::nullopt;
      }
      std::string value;
      if (rule->takes_value) {
        if (letter + 1 < arg.size()) {
          value = arg.substr(letter + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          error = "option '--" + std::string(rule->name) + "' needs a value";
          return std::nullopt;
        }
        options.given_.emplace_back(std::string(rule->name), std::move(value));
        break;  // the rest of the word, if any, was the value
      }
      options.given_.emplace_back(std::string(rule->name), std::string());
    }
  }
  return options;
}

bool WantsHelp(const Arguments& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The magnitude is gathered unsigned and stops before it passes 2^63, so
  // nothing overflows; INT64_MIN itself is accepted.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (kLimit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  std::int64_t value = 0;
  if (negative) {
    value = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
  } else if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    value = static_cast<std::int64_t>(magnitude);
  } else {
    return std::nullopt;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::int64_t> IntegerOption(const Options& options, std::string_view name,
                                          std::int64_t min, std::int64_t max, std::int64_t fallback,
                                          std::string& error) {
  const std::string* text = options.Value(name);
  if (text == nullptr) return fallback;
  std::optional<std::int64_t> value = ParseInteger(*text, min, max);
  if (!value) {
    error = "--" + std::string(name) + ": expected a whole number from " + std::to_string(min) +
            " to " + std::to_string(max) + ", got '" + *text + "'";
  }
  return value;
}

ExitStatus Dispatch(std::string_view group, std::string_view help,
                    const std::vector<Command>& commands, const Arguments& args) {
  if (args.empty()) return UsageError(group, "missing command");
  if (args[0] == "--help" || args[0] == "-h") {
    Print(help);
    return ExitStatus::kSuccess;
  }
  for (const Command& command : commands) {
    if (command.name == args[0]) return command.run(Arguments(args.begin() + 1, args.end()));
  }
  return UsageError(group, "unknown command '" + args[0] + "'");
}

}  // namespace brevimo_tool
