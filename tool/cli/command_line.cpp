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

std::optional<Options> ParseOptions(const Arguments& args, OptionTable rules, std::string& error) {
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

}  // namespace brevimo_tool
