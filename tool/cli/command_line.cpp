// Options on the tool's command line.
#include "tool/cli/command_line.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/common/integer_text.h"

namespace brevimo_tool {
namespace {

using Given = std::vector<std::pair<std::string, std::string>>;

// FindLong finds the rule named |name| exactly, or else the one rule whose
// name starts with it. Several such rules make |name| ambiguous: |error|
// then names them all, as getopt does.
const OptionRule* FindLong(OptionTable rules, std::string_view name, std::string& error) {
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

const OptionRule* FindShort(OptionTable rules, char name) {
  for (const OptionRule& rule : rules) {
    if (rule.short_name != '\0' && rule.short_name == name) return &rule;
  }
  return nullptr;
}

// ReadLong reads the long option args[i] ("--name" or "--name=value", the
// name perhaps abbreviated) into |given|, its value from the next argument
// when it needs one and has none (|i| then moves past it).
bool ReadLong(const Arguments& args, std::size_t& i, OptionTable rules, Given& given,
              std::string& error) {
  const std::string_view body = std::string_view(args[i]).substr(2);
  const std::size_t equals = body.find('=');
  const OptionRule* rule = FindLong(rules, body.substr(0, equals), error);
  if (rule == nullptr) return false;
  const std::string display = "--" + std::string(rule->name);
  std::string value;
  if (equals != std::string_view::npos) {
    if (!rule->takes_value) {
      error = "option '" + display + "' takes no value";
      return false;
    }
    value = std::string(body.substr(equals + 1));
  } else if (rule->takes_value) {
    if (i + 1 == args.size()) {
      error = "option '" + display + "' needs a value";
      return false;
    }
    value = args[++i];  // taken as it stands, even when it starts with '-'
  }
  given.emplace_back(std::string(rule->name), std::move(value));
  return true;
}

// ReadLetters reads the one-letter options of args[i] ("-c", "-cw", "-n5")
// into |given|; the last may take its value from the rest of the word or
// from the next argument (|i| then moves past it).
bool ReadLetters(const Arguments& args, std::size_t& i, OptionTable rules, Given& given,
                 std::string& error) {
  const std::string& arg = args[i];
  for (std::size_t letter = 1; letter < arg.size(); ++letter) {
    const OptionRule* rule = FindShort(rules, arg[letter]);
    if (rule == nullptr) {
      error = "unknown option '-" + std::string(1, arg[letter]) + "'";
      return false;
    }
    std::string value;
    if (rule->takes_value) {
      if (letter + 1 < arg.size()) {
        value = arg.substr(letter + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        error = "option '--" + std::string(rule->name) + "' needs a value";
        return false;
      }
      given.emplace_back(std::string(rule->name), std::move(value));
      return true;  // the rest of the word, if any, was the value
    }
    given.emplace_back(std::string(rule->name), std::string());
  }
  return true;
}

// Listed returns "--a", "--a and --b", "--a, --b and --c".
std::string Listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += "--";
    text += names[i];
  }
  return text;
}

}  // namespace

const std::string* Options::Value(const OptionRule& option) const {
  for (auto given = given_.rbegin(); given != given_.rend(); ++given) {
    if (given->first == option.name) return &given->second;
  }
  return nullptr;
}

const OptionRule* Options::LastOf(std::initializer_list<const OptionRule*> options) const {
  for (auto given = given_.rbegin(); given != given_.rend(); ++given) {
    for (const OptionRule* option : options) {
      if (given->first == option->name) return option;
    }
  }
  return nullptr;
}

std::optional<Options> ParseOptions(const Arguments& args, OptionTable rules, std::string& error) {
  Options options;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      options.operands_.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      if (!ReadLong(args, i, rules, options.given_, error)) return std::nullopt;
    } else if (!ReadLetters(args, i, rules, options.given_, error)) {
      return std::nullopt;
    }
  }
  return options;
}

bool CheckOptionRules(const Options& options, OptionTable rules, std::string& error) {
  std::vector<std::string_view> required;
  bool missing = false;
  for (const OptionRule& rule : rules) {
    if (!rule.required) continue;
    required.push_back(rule.name);
    missing = missing || !options.Has(rule);
  }
  if (!missing) return true;
  error = Listed(required) + (required.size() == 1 ? " is required" : " are required");
  return false;
}

bool WantsHelp(const Arguments& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::optional<std::int64_t> IntegerOption(const Options& options, const OptionRule& option,
                                          std::int64_t min, std::int64_t max, std::int64_t fallback,
                                          std::string& error) {
  const std::string* text = options.Value(option);
  if (text == nullptr) return fallback;
  std::optional<std::int64_t> value = ParseInteger(*text, min, max);
  if (!value) {
    error = "--" + std::string(option.name) + ": expected a whole number from " +
            std::to_string(min) + " to " + std::to_string(max) + ", got '" + *text + "'";
  }
  return value;
}

}  // namespace brevimo_tool
