// Keeps the manual pages, the shell completions and the changelog in step
// with the programs:
// - every command and option (--name, -x) that brevimo's tables of commands
//   declare, and every command, option and setting that a help text of
//   brevimo names (brevimo --help, brevimo <command> --help and
//   brevimo <group> <command> --help), is in brevimo(1) and in both
//   completions;
// - each help text offers the options its command's table declares, and
//   names no other but its commands' (a group's help);
// - every setting a program reads (getenv) is in its manual page, and the
//   pages of the programs name no page that only the development package
//   installs;
// - the newest release of CHANGELOG.md is the project's version, and every
//   manual page in the tree names it at .Os, so that `man -l doc/man/...`
//   shows it.
//
// A document on the pending list (BREVIMO_DOCS_PENDING, set in
// tests/docs/CMakeLists.txt) is still being written: its test lists what
// it lacks and skips, and fails once it lacks nothing, so that it is then
// taken off the list and checked strictly from there on.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tool/cli/command.h"
#include "tool/command_table.h"

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

const fs::path kSourceDir = BREVIMO_SOURCE_DIR;

// HelpText is what `brevimo <path> --help` printed; |path| is "" for the
// program itself, "otp" for a group, "otp code" for a group's command.
struct HelpText {
  std::string path;
  std::string text;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Join(const Names& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

// Matches collects the first group of every match of |pattern| in |text|.
Names Matches(const std::string& text, const std::regex& pattern) {
  Names found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

// OptionsIn returns the options a help text names: "--name" and "-x" that
// start the text or follow a blank, a bracket, a comma, a quote or a bar.
Names OptionsIn(const std::string& help) {
  static const std::regex kOption(R"((?:^|[\s\[(,'"|])(--?[A-Za-z][A-Za-z0-9-]*))");
  return Matches(help, kOption);
}

// HelpOptionsIn returns the options a help text offers: those of its usage
// lines and of its option list (lines that start with an option). Options
// named in its prose, such as an example of bundled flags, are not its own.
Names HelpOptionsIn(const std::string& help) {
  static const std::regex kListing(R"(^\s*(?:usage:|brevimo |-))");
  Names options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_search(line, kListing)) continue;
    const Names listed = OptionsIn(line);
    options.insert(listed.begin(), listed.end());
  }
  return options;
}

// SettingsIn returns the environment variables a text names (NAME_LIKE_THIS).
Names SettingsIn(const std::string& text) {
  static const std::regex kSetting(R"(\b([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)\b)");
  return Matches(text, kSetting);
}

// SubcommandsIn returns the commands a help text of |path| offers: the
// entries of its "Commands:" section, and the words after "brevimo <path>"
// in its usage lines.
Names SubcommandsIn(const std::string& path, const std::string& help) {
  Names commands;
  std::istringstream lines(help);
  bool in_commands = false;
  static const std::regex kEntry(R"(^  ([a-z][a-z0-9-]*)  )");
  for (std::string line; std::getline(lines, line);) {
    if (line == "Commands:") {
      in_commands = true;
    } else if (line.empty()) {
      in_commands = false;
    } else if (std::smatch entry; in_commands && std::regex_search(line, entry, kEntry)) {
      commands.insert(entry[1].str());
    }
  }
  const std::string prefix = "brevimo " + (path.empty() ? "" : path + " ");
  const std::regex usage(prefix + R"(([a-z][a-z0-9-]*)\b)");
  for (const std::string& command : Matches(help, usage)) commands.insert(command);
  return commands;
}

// DeclaredOption is an option as a table of commands declares it: its long
// name ("--check") and its letter ("-c"), or "" for none.
struct DeclaredOption {
  std::string long_name;
  std::string short_name;
};

// DeclaredCommand is a command of brevimo as its table declares it: its
// path ("" for the program, "otp code" for a command of a group), its
// options, and its commands when it is a group.
struct DeclaredCommand {
  std::vector<DeclaredOption> options;
  std::vector<std::string> commands;
};

// DeclaredCommands returns every command of brevimo's tables, by path.
std::map<std::string, DeclaredCommand> DeclaredCommands() {
  std::map<std::string, DeclaredCommand> declared;
  std::vector<const brevimo_tool::Command*> queue = {&brevimo_tool::kBrevimo};
  while (!queue.empty()) {
    const brevimo_tool::Command& command = *queue.back();
    queue.pop_back();
    const std::vector<std::string> words = Words(std::string(command.name));
    std::string path;
    for (std::size_t i = 1; i < words.size(); ++i) path += (i > 1 ? " " : "") + words[i];
    DeclaredCommand& entry = declared[path];
    for (const brevimo_tool::OptionRule& rule : command.options) {
      if (rule.name.empty()) continue;  // a heading of the list
      entry.options.push_back({"--" + std::string(rule.name),
                               rule.short_name == '\0' ? "" : std::string{'-', rule.short_name}});
    }
    for (const brevimo_tool::Command* member : command.commands) {
      entry.commands.push_back(Words(std::string(member->name)).back());
      queue.push_back(member);
    }
  }
  return declared;
}

// DeclaredNames returns the commands and options the tables declare, each
// of them in every way it may be named.
Names DeclaredNames() {
  Names names;
  for (const auto& [path, command] : DeclaredCommands()) {
    for (const std::string& word : Words(path)) names.insert(word);
    for (const DeclaredOption& option : command.options) {
      names.insert(option.long_name);
      if (!option.short_name.empty()) names.insert(option.short_name);
    }
  }
  return names;
}

// CollectHelpTexts runs --help for the program, each of its commands, and
// each command of a group, as their own help texts list them.
std::vector<HelpText> CollectHelpTexts() {
  std::vector<HelpText> texts;
  std::vector<std::string> queue = {""};
  while (!queue.empty()) {
    const std::string path = queue.front();
    queue.erase(queue.begin());
    std::vector<std::string> args = Words(path);
    args.emplace_back("--help");
    const brevimo_test::ProcessResult result =
        brevimo_test::RunProcess(brevimo_test::TargetCommand(BREVIMO_TOOL_PATH, args));
    EXPECT_EQ(result.exit_status, 0) << "brevimo " << path << " --help\n" << result.err;
    EXPECT_NE(result.out, "") << "brevimo " << path << " --help";
    texts.push_back({path, result.out});
    if (Words(path).size() >= 2) continue;  // brevimo <group> <command> is the deepest
    for (const std::string& command : SubcommandsIn(path, result.out)) {
      queue.push_back(path.empty() ? command : path + " " + command);
    }
  }
  return texts;
}

// MdocOptions returns the options an mdoc page shows: each argument of an Fl
// macro up to the next macro, with its dash ("Fl c , Fl -check" gives -c and
// --check), and any option written out in its text lines.
Names MdocOptions(const std::string& page) {
  static const std::regex kMacro("^[A-Z][a-z]{1,2}$");
  static const std::regex kDelimiter(R"(^[|,.;:()\[\]]$)");
  Names options;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
    if (line.empty() || line[0] != '.') {
      const Names written = OptionsIn(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
      options.insert(written.begin(), written.end());
      continue;
    }
    bool in_flags = false;
    for (const std::string& word : Words(line.substr(1))) {
      if (std::regex_match(word, kMacro)) {
        in_flags = word == "Fl";
      } else if (in_flags && !std::regex_match(word, kDelimiter)) {
        options.insert("-" + word);
      }
    }
  }
  return options;
}

// NamedIn tells whether |name| stands in |text| as a whole word: not inside
// a longer name or option.
bool NamedIn(const std::string& text, const std::string& name) {
  static const std::string kNameCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool starts = at == 0 || kNameCharacters.find(text[at - 1]) == std::string::npos;
    const std::size_t end = at + name.size();
    const bool ends = end == text.size() || kNameCharacters.find(text[end]) == std::string::npos;
    if (starts && ends) return true;
  }
  return false;
}

// SettingsReadUnder returns the environment variables that the C++ sources
// under |directory| read: getenv("NAME"), or the engines'
// FromEnvironment("NAME", ...).
Names SettingsReadUnder(const fs::path& directory) {
  static const std::regex kRead(R"((?:getenv|FromEnvironment)\(\s*"([A-Z][A-Z0-9_]*)\")");
  Names settings;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h" && extension != ".inc") continue;
    const Names read = Matches(brevimo_test::ReadFile(entry.path()), kRead);
    settings.insert(read.begin(), read.end());
  }
  return settings;
}

bool Pending(const std::string& document) {
  for (const std::string& pending : Words(BREVIMO_DOCS_PENDING)) {
    if (pending == document) return true;
  }
  return false;
}

// ExpectComplete fails for what |document| lacks, or, while the document is
// pending, lists it and skips (and fails once nothing is missing).
void ExpectComplete(const std::string& document, const Names& missing) {
  if (!Pending(document)) {
    EXPECT_TRUE(missing.empty()) << document << " lacks: " << Join(missing);
    return;
  }
  if (missing.empty()) {
    ADD_FAILURE() << document << " now lacks nothing: take it off BREVIMO_DOCS_PENDING in "
                  << "tests/docs/CMakeLists.txt, so that it is checked strictly";
    return;
  }
  std::cout << document << " is still being written; it lacks " << missing.size() << ": "
            << Join(missing) << "\n";
  GTEST_SKIP() << document << " is pending and lacks " << missing.size() << " names";
}

std::string ReadSource(const fs::path& relative) {
  const std::string text = brevimo_test::ReadFile(kSourceDir / relative);
  EXPECT_NE(text, "") << "cannot read " << relative;
  return text;
}

TEST(DocsDriftTest, ReadsOptionsFromHelpTextsAndPages) {
  static const struct {
    const char* text;
    bool mdoc;
    const char* options;
  } kCases[] = {
      {"  -c, --check   check [--png FILE] (-x) 'brevimo --help' a|-z", false,
       "--check --help --png -c -x -z"},
      {"HMAC-SHA-256, non-empty, FILE is -, -1 and --", false, ""},
      {".It Fl c , Fl -check\n", true, "--check -c"},
      {".Op Fl h | -help | -version\n", true, "--help --version -h"},
      {".Fl -key-file Ar KEY Op Ar FILE\n", true, "--key-file"},
      {"text with \\-\\-png and --time\n.\\\" --comment\n", true, "--png --time"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Join(c.mdoc ? MdocOptions(c.text) : OptionsIn(c.text)), c.options) << c.text;
  }
  EXPECT_EQ(Join(HelpOptionsIn("usage: brevimo x [--png FILE]\n"
                               "       brevimo x --check\n\n"
                               "Options may be bundled (-cw) or abbreviated (--che).\n"
                               "  -b, -t, --tag   as for y\n")),
            "--check --png --tag -b -t");
  EXPECT_EQ(Join(SubcommandsIn("otp",
                               "usage: brevimo otp new --x\n\nCommands:\n"
                               "  code      print\n            the code\n")),
            "code new");
  EXPECT_TRUE(NamedIn("x --check y", "--check"));
  EXPECT_FALSE(NamedIn("--checks --check-all", "--check"));
}

TEST(DocsDriftTest, BrevimoPageHasEveryCommandOptionAndSettingOfTheHelpTexts) {
  const std::string page = ReadSource("doc/man/brevimo.1");
  const Names page_options = MdocOptions(page);
  Names missing;
  for (const HelpText& help : CollectHelpTexts()) {
    for (const std::string& command : Words(help.path)) {
      if (!NamedIn(page, command)) missing.insert(command);
    }
    for (const std::string& option : HelpOptionsIn(help.text)) {
      if (page_options.count(option) == 0) missing.insert(option);
    }
    for (const std::string& setting : SettingsIn(help.text)) {
      if (!NamedIn(page, setting)) missing.insert(setting);
    }
  }
  for (const std::string& name : DeclaredNames()) {
    const bool option = name[0] == '-';
    if (option ? page_options.count(name) == 0 : !NamedIn(page, name)) missing.insert(name);
  }
  ExpectComplete("brevimo.1", missing);
}

TEST(DocsDriftTest, CompletionsHaveEveryCommandAndOptionOfTheHelpTexts) {
  const std::vector<HelpText> helps = CollectHelpTexts();
  for (const char* completion : {"brevimo.bash", "_brevimo"}) {
    const std::string script = ReadSource(fs::path("completions") / completion);
    Names missing;
    for (const HelpText& help : helps) {
      for (const std::string& command : Words(help.path)) {
        if (!NamedIn(script, command)) missing.insert(command);
      }
      for (const std::string& option : HelpOptionsIn(help.text)) {
        if (!NamedIn(script, option)) missing.insert(option);
      }
    }
    for (const std::string& name : DeclaredNames()) {
      if (!NamedIn(script, name)) missing.insert(name);
    }
    SCOPED_TRACE(completion);
    ExpectComplete(completion, missing);
  }
}

// The help texts are those of the commands the tables declare, and each
// offers the options of its table, by either name, and no option that its
// table (or, for a group, a table of its commands) does not declare.
TEST(DocsDriftTest, HelpTextsOfferTheOptionsTheirTablesDeclare) {
  const std::map<std::string, DeclaredCommand> declared = DeclaredCommands();
  Names helped;
  for (const HelpText& help : CollectHelpTexts()) {
    SCOPED_TRACE("brevimo " + help.path + " --help");
    helped.insert(help.path);
    const auto command = declared.find(help.path);
    ASSERT_NE(command, declared.end()) << "a help text of a command no table declares";
    const Names offered = HelpOptionsIn(help.text);
    Names allowed = {"--help", "-h"};
    std::vector<DeclaredOption> options = command->second.options;
    for (const std::string& member : command->second.commands) {
      const std::string member_path = help.path.empty() ? member : help.path + " " + member;
      const std::vector<DeclaredOption>& more = declared.at(member_path).options;
      options.insert(options.end(), more.begin(), more.end());
    }
    for (const DeclaredOption& option : options) {
      allowed.insert(option.long_name);
      if (!option.short_name.empty()) allowed.insert(option.short_name);
    }
    for (const DeclaredOption& option : command->second.options) {
      EXPECT_TRUE(offered.count(option.long_name) + offered.count(option.short_name) > 0)
          << "the help does not offer " << option.long_name;
    }
    for (const std::string& option : offered) {
      EXPECT_EQ(allowed.count(option), 1u)
          << "the help offers " << option << ", which no table declares";
    }
  }
  Names tables;
  for (const auto& entry : declared) tables.insert(entry.first);
  EXPECT_EQ(Join(helped), Join(tables)) << "the commands of the help texts and of the tables";
}

// Each page names every setting its program reads: veltaro_desktop runs the
// client and the engines, the tool reads some itself, and the engines'
// page covers the library's own.
TEST(DocsDriftTest, PagesHaveEverySettingTheirProgramsRead) {
  static const struct {
    const char* page;
    const char* sources;
  } kCases[] = {
      {"veltaro_desktop.1", "src"},
      {"brevimo.1", "tool"},
      {"brevimo-engines.7", "src/engines"},
  };
  for (const auto& c : kCases) {
    const std::string page = ReadSource(fs::path("doc/man") / c.page);
    Names missing;
    const Names read = SettingsReadUnder(kSourceDir / c.sources);
    EXPECT_FALSE(read.empty()) << c.sources
                               << ": no setting found; has the way they are read changed?";
    for (const std::string& setting : read) {
      if (!NamedIn(page, setting)) missing.insert(setting);
    }
    EXPECT_TRUE(missing.empty()) << c.page << " lacks the settings: " << Join(missing);
  }
}

// The pages of the programs go with the main package, the engines' page
// with the development package alone: the first never point to it.
TEST(DocsDriftTest, ProgramPagesNameNoPageTheirPackageLacks) {
  for (const char* page : {"brevimo.1", "veltaro_desktop.1"}) {
    const std::string text = ReadSource(fs::path("doc/man") / page);
    EXPECT_EQ(text.find("Xr brevimo-engines"), std::string::npos)
        << page << " names brevimo-engines(7), which only libbrevimo-dev installs";
  }
}

TEST(DocsDriftTest, NewestChangelogReleaseIsTheProjectVersion) {
  static const std::regex kRelease(R"(\n## \[([^\]]+)\])");
  std::smatch newest;
  const std::string changelog = ReadSource("CHANGELOG.md");
  ASSERT_TRUE(std::regex_search(changelog, newest, kRelease));
  EXPECT_EQ(newest[1].str(), BREVIMO_VERSION);
}

TEST(DocsDriftTest, ManualPagesNameTheProjectVersion) {
  for (const char* page : {"brevimo.1", "veltaro_desktop.1", "brevimo-engines.7"}) {
    SCOPED_TRACE(page);
    const std::string text = ReadSource(fs::path("doc/man") / page);
    EXPECT_NE(text.find("\n.Os Brevimo " BREVIMO_VERSION "\n"), std::string::npos)
        << "expected the line \".Os Brevimo " BREVIMO_VERSION "\"";
    EXPECT_EQ(text.find("@PROJECT_"), std::string::npos) << "a placeholder nothing fills";
  }
}

}  // namespace
