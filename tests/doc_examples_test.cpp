// The documentation's examples, run as written. In each Markdown file, the
// lines of its ```sh blocks that start with "$ " are commands (a line ending
// in '\' goes on on the next one); the lines after a command, up to the
// next one, are what the document shows it printing. The commands of one
// file run in order in one POSIX shell, so that a variable, a `cd` or a
// `umask` carries on to the next, in a new empty folder, with the built
// programs first in PATH, a new empty home folder as HOME, and nothing on
// standard input.
//
// What the examples print changes with the clock and with random secrets,
// so it is not compared byte for byte. Instead:
//   - every command must succeed (exit status 0);
//   - each shown line of the form "name: value" (a lower-case name) must be
//     printed by the command as a line starting with "name: ", so that the
//     document's fields stay those the programs print;
//   - no file or folder left in the folder may be readable by anyone but
//     its owner.
// A file whose commands need a program this machine lacks (zbarimg, say),
// or QR codes this build lacks, is skipped, saying which. Without a POSIX
// shell (Windows) every file is. A file without "$ " lines has nothing to
// run, and passes.
//
// Commands that need the project's tree or root (make install, make
// package, apt install) are written without "$ ", so that they are shown
// and not run.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr bool kToolHasQr = BREVIMO_TOOL_HAS_QR != 0;

// Split returns the parts of |text| between the separator '|'.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  for (std::string part; std::getline(stream, part, '|');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Example is one command of a document and what the document shows it
// printing.
struct Example {
  int line = 0;  // where the command starts, 1 for the first line
  std::string command;
  std::vector<std::string> shown;
};

// Examples returns the commands of the ```sh blocks of a Markdown text.
std::vector<Example> Examples(const std::string& markdown) {
  std::vector<Example> examples;
  std::istringstream stream(markdown);
  bool in_block = false;
  bool continued = false;
  bool in_example = false;  // the lines shown belong to the block's last command
  int number = 0;
  for (std::string line; std::getline(stream, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block && (line == "```sh" || line.rfind("```sh ", 0) == 0);
      continued = false;
      in_example = false;
      continue;
    }
    if (!in_block) continue;
    if (continued) {
      examples.back().command += "\n" + line;
    } else if (line.rfind("$ ", 0) == 0) {
      examples.push_back(Example{number, line.substr(2), {}});
      in_example = true;
    } else {
      if (in_example) examples.back().shown.push_back(line);
      continue;
    }
    continued = !line.empty() && line.back() == '\\';
  }
  return examples;
}

// ProgramsOf returns the programs a command starts: the first word of each
// of its pipelines and lists, leaving out variable assignments,
// redirections, words built by the shell, and what is quoted or commented
// out.
std::set<std::string> ProgramsOf(const std::string& command) {
  std::set<std::string> programs;
  std::string word;
  bool at_start = true;
  char quote = '\0';
  int substitution = 0;
  const auto end_word = [&](bool starts_command) {
    if (at_start && !word.empty()) {
      // An assignment or a redirection may come before the program.
      const bool before_program = word.find_first_of("=<>") != std::string::npos;
      const bool plain = word.find_first_of("=<>$'\"`(){}") == std::string::npos;
      if (plain) programs.insert(word);
      if (!before_program) at_start = false;
    }
    word.clear();
    if (starts_command) at_start = true;
  };
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
      word += c;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      word += c;
    } else if (c == '$' && i + 1 < command.size() && command[i + 1] == '(') {
      ++substitution;
      word += c;
    } else if (c == ')' && substitution > 0) {
      --substitution;
      word += c;
    } else if (substitution > 0) {
      word += c;
    } else if (c == '#' && word.empty()) {
      while (i < command.size() && command[i] != '\n') ++i;
      end_word(true);
    } else if (c == '&' && !word.empty() && (word.back() == '>' || word.back() == '<')) {
      word += c;  // a redirection such as 2>&1, not a list
    } else if (c == '|' || c == ';' || c == '&' || c == '\n') {
      end_word(true);
    } else if (c == '\\' && i + 1 < command.size() && command[i + 1] == '\n') {
      ++i;  // a line that goes on
      end_word(false);
    } else if (c == ' ' || c == '\t') {
      end_word(false);
    } else {
      word += c;
    }
  }
  end_word(false);
  return programs;
}

// ShownName returns "name" of a shown line "name: value", or "".
std::string ShownName(const std::string& line) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return "";
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = line[i];
    if (!std::islower(static_cast<unsigned char>(c)) && c != ' ' && c != '-') return "";
  }
  return line.substr(0, colon);
}

// Quoted returns |text| quoted for a POSIX shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class DocExamplesTest : public testing::TestWithParam<std::string> {};

TEST(DocExamplesParseTest, TakesTheDollarLinesOfShellBlocks) {
  const std::vector<Example> examples = Examples(
      "$ not in a block\n"
      "```sh\n"
      "make install\n"
      "$ a --x \\\n"
      "    --y\n"
      "name: value\n"
      "$ b\n"
      "```\n"
      "```cpp\n"
      "$ not shell\n"
      "```\n"
      "```sh\n"
      "shown by no command: here\n"
      "```\n");
  ASSERT_EQ(examples.size(), 2u);
  EXPECT_EQ(examples[0].line, 4);
  EXPECT_EQ(examples[0].command, "a --x \\\n    --y");
  EXPECT_EQ(examples[0].shown, std::vector<std::string>{"name: value"});
  EXPECT_EQ(examples[1].command, "b");
  EXPECT_TRUE(examples[1].shown.empty());
  EXPECT_EQ(ProgramsOf("x=1 a \"$(b)\" 2>&1 | c; d && e # f\n2>/dev/null g"),
            (std::set<std::string>{"a", "c", "d", "e", "g"}));
}

TEST_P(DocExamplesTest, RunAsWritten) {
  const fs::path document = fs::u8path(GetParam());
  const std::vector<Example> examples = Examples(brevimo_test::ReadFile(document));
  if (examples.empty()) {
    std::cout << document.filename() << " has no \"$ \" lines: nothing to run\n";
    return;
  }
  if (!brevimo_test::HostToolsAvailable()) {
    GTEST_SKIP() << "no POSIX shell here; the examples of " << document.filename()
                 << " are skipped";
  }
  std::set<std::string> programs;
  for (const Example& example : examples) {
    const std::set<std::string> used = ProgramsOf(example.command);
    programs.insert(used.begin(), used.end());
    if (!kToolHasQr && example.command.find("--png") != std::string::npos) {
      GTEST_SKIP() << "this build of brevimo has no QR codes, which line " << example.line << " of "
                   << document.filename() << " uses";
    }
  }

  brevimo_test::TempDir work("brevimo_doc_work_");
  brevimo_test::TempDir control("brevimo_doc_control_");
  ASSERT_TRUE(work.ok() && control.ok());
  // The built programs, first in PATH: links to them, so that a program
  // started under another name (a link an example makes) sees that name;
  // scripts that run them through the emulator where one is needed.
  const fs::path bin = control.path() / "bin";
  fs::create_directory(bin);
  for (const std::string& entry : Split(DOC_EXAMPLE_PROGRAMS)) {
    const std::string name = entry.substr(0, entry.find('='));
    const std::vector<std::string> command =
        brevimo_test::TargetCommand(entry.substr(name.size() + 1));
    if (command.size() == 1) {
      std::error_code error;
      fs::create_symlink(command.front(), bin / name, error);
      ASSERT_FALSE(error) << error.message();
      continue;
    }
    // qemu user mode hands the program the path it was given as its name;
    // -0 passes on the name the wrapper was started by instead (a link
    // named sha256sum).
    std::string wrapper = "#!/bin/sh\nexec";
    for (std::size_t i = 0; i < command.size(); ++i) {
      if (i + 1 == command.size() &&
          fs::path(command.front()).filename().string().rfind("qemu-", 0) == 0) {
        wrapper += " -0 \"$0\"";
      }
      wrapper += " " + Quoted(command[i]);
    }
    ASSERT_TRUE(brevimo_test::WriteFile(bin / name, wrapper + " \"$@\"\n"));
    fs::permissions(bin / name, fs::perms::owner_all);
  }

  std::string script = "cd \"$1\" || exit 90\ncontrol=$2\n";
  for (const std::string& program : programs) {
    script += "command -v " + Quoted(program) + " >/dev/null 2>&1 || { printf '%s\\n' " +
              Quoted(program) + " >\"$control/missing\"; exit 77; }\n";
  }
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(
        brevimo_test::WriteFile(control.path() / ("command." + n), examples[i].command + "\n"));
    script += ". \"$control/command." + n + "\" </dev/null >\"$control/out." + n +
              "\" 2>\"$control/err." + n + "\"\necho $? >\"$control/status." + n + "\"\n";
  }
  ASSERT_TRUE(brevimo_test::WriteFile(control.path() / "run.sh", script));

  // A home of their own, so that an example that writes to ~ changes
  // nothing of the user's who runs the tests.
  const fs::path home = control.path() / "home";
  fs::create_directory(home);
  brevimo_test::ProcessOptions options;
  options.env = {
      {"PATH", bin.string() + ":" + brevimo_test::GetEnv("PATH").value_or("/usr/bin:/bin")},
      {"HOME", home.string()}};
  const brevimo_test::ProcessResult run = brevimo_test::RunProcess(
      {"sh", (control.path() / "run.sh").string(), work.path().string(), control.path().string()},
      options);
  if (run.exit_status == 77) {
    std::string missing = brevimo_test::ReadFile(control.path() / "missing");
    missing = missing.substr(0, missing.find('\n'));
    GTEST_SKIP() << document.filename() << " needs " << missing
                 << ", which is not installed here; its examples are skipped";
  }
  ASSERT_EQ(run.exit_status, 0) << run.err;

  for (std::size_t i = 0; i < examples.size(); ++i) {
    const Example& example = examples[i];
    const std::string n = std::to_string(i);
    SCOPED_TRACE(testing::Message() << document.filename().string() << ":" << example.line << ": $ "
                                    << example.command);
    const std::string status = brevimo_test::ReadFile(control.path() / ("status." + n));
    const std::string out = brevimo_test::ReadFile(control.path() / ("out." + n));
    const std::string err = brevimo_test::ReadFile(control.path() / ("err." + n));
    ASSERT_EQ(status, "0\n") << "standard output:\n" << out << "standard error:\n" << err;
    for (const std::string& line : example.shown) {
      const std::string name = ShownName(line);
      if (name.empty()) continue;
      EXPECT_TRUE(("\n" + out).find("\n" + name + ": ") != std::string::npos)
          << "shown: " << line << "\nprinted:\n"
          << out;
    }
  }

  std::error_code error;
  for (fs::recursive_directory_iterator it(work.path(), error), end; it != end;
       it.increment(error)) {
    const fs::file_status status = fs::symlink_status(it->path(), error);
    if (fs::is_symlink(status)) continue;  // a link's own mode means nothing
    const fs::perms perms = status.permissions();
    EXPECT_EQ(perms & (fs::perms::group_read | fs::perms::others_read), fs::perms::none)
        << fs::relative(it->path(), work.path()) << " is readable by others, after the examples of "
        << document.filename();
  }
}

// DocumentName is the test's name for a document: its file name without
// the extension, in letters, digits and '_'.
std::string DocumentName(const testing::TestParamInfo<std::string>& document) {
  std::string name = fs::u8path(document.param).stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocExamplesTest, testing::ValuesIn(Split(DOC_EXAMPLE_FILES)),
                         DocumentName);

}  // namespace
