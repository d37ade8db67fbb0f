// Help texts drawn from the commands' tables.
#include "tool/cli/help_text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tool/cli/command.h"
#include "tool/cli/command_line.h"

namespace brevimo_tool {
namespace {

// Lines of a help text fit an 80-column terminal.
constexpr std::size_t kHelpWidth = 79;
constexpr std::string_view kIndent = "  ";
// Spaces at least between an entry's names and its description.
constexpr std::size_t kGap = 2;

// LongEntry names |rule| in an entry of its own.
std::string LongEntry(const OptionRule& rule, bool gnu) {
  std::string names;
  if (rule.short_name != '\0') {
    names += '-';
    names += rule.short_name;
    names += ", ";
  } else if (gnu) {
    names += "    ";
  }
  names += "--";
  names += rule.name;
  if (rule.takes_value) {
    names += gnu ? '=' : ' ';
    names += rule.value_name;
  }
  return names;
}

// ShortName names |rule| in an entry it shares with others.
std::string ShortName(const OptionRule& rule) {
  if (rule.short_name != '\0') return std::string{'-', rule.short_name};
  std::string name = "--" + std::string(rule.name);
  if (rule.takes_value) name += " " + std::string(rule.value_name);
  return name;
}

// AppendEntry appends the entry of |rules|, which share one description.
void AppendEntry(const std::vector<const OptionRule*>& rules, const HelpLayout& layout,
                 std::string& text) {
  std::string line(kIndent);
  if (rules.size() == 1) {
    line += LongEntry(*rules.front(), layout.gnu);
  } else {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const std::string name = ShortName(*rules[i]) + (i + 1 < rules.size() ? "," : "");
      if (i > 0 && line.size() + 1 + name.size() > kHelpWidth) {
        text += line + "\n";
        line = std::string(kIndent);
      } else if (i > 0) {
        line += ' ';
      }
      line += name;
    }
  }
  const std::string margin(layout.column, ' ');
  if (line.size() + kGap <= layout.column) {
    line.resize(layout.column, ' ');
  } else {
    line += "\n" + margin;
  }
  const std::string_view help = rules.front()->help;
  for (std::size_t start = 0;;) {
    const std::size_t end = help.find('\n', start);
    line += help.substr(start, end - start);
    if (end == std::string_view::npos) break;
    line += "\n" + margin;
    start = end + 1;
  }
  text += line + "\n";
}

// OptionList returns the option list of |rules|.
std::string OptionList(const std::vector<const OptionRule*>& rules, const HelpLayout& layout) {
  std::string text;
  for (std::size_t first = 0; first < rules.size();) {
    if (rules[first]->name.empty()) {  // a heading
      text += std::string(rules[first]->help) + "\n";
      ++first;
      continue;
    }
    std::vector<const OptionRule*> entry = {rules[first]};
    std::size_t next = first + 1;
    while (next < rules.size() && !rules[next]->name.empty() &&
           rules[next]->help == rules[first]->help) {
      entry.push_back(rules[next++]);
    }
    AppendEntry(entry, layout, text);
    first = next;
  }
  return text;
}

// ListedOptions returns the options |command| lists: its own, or a group's
// commands', and -h, --help.
std::vector<const OptionRule*> ListedOptions(const Command& command) {
  std::vector<const OptionRule*> rules;
  bool help_listed = false;
  const auto add = [&rules, &help_listed](OptionTable table) {
    for (const OptionRule& rule : table) {
      rules.push_back(&rule);
      help_listed = help_listed || rule.name == kHelpOption.name;
    }
  };
  add(command.options);
  if (command.options.empty()) {
    for (const Command* member : command.commands) add(member->options);
  }
  if (!help_listed) rules.push_back(&kHelpOption);
  return rules;
}

}  // namespace

std::string HelpText(const Command& command, std::string_view name) {
  std::string help(command.help);
  if (command.layout.column > 0) help += OptionList(ListedOptions(command), command.layout);
  help += command.help_end;
  if (name == command.name) return help;
  for (std::size_t at = help.find(command.name); at != std::string::npos;
       at = help.find(command.name, at)) {
    help.replace(at, command.name.size(), name);
    at += name.size();
  }
  return help;
}

}  // namespace brevimo_tool
