// Help texts drawn from a command's table: the option list's layouts, its
// headings and shared entries, and the name a command runs under.
#include <gtest/gtest.h>

#include <string>

#include "tool/cli/command.h"
#include "tool/cli/command_line.h"
#include "tool/cli/help_text.h"

namespace {

using brevimo_tool::Command;
using brevimo_tool::HelpText;
using brevimo_tool::OptionRule;

constexpr OptionRule kGnuOptions[] = {
    {"check", false, 'c', "", "check the sums\nlisted in FILE"},
    {"jobs", true, 'j', "N", "N threads"},
    {"", false, '\0', "", "Only with --check:"},
    {"ignore-missing", false, '\0', "", "pass over missing files"},
    brevimo_tool::kHelpOption,
};

constexpr OptionRule kPlainOptions[] = {
    {"key-file", true, '\0', "KEY", "the key"},
    {"a-rather-long-option", true, '\0', "VALUE", "on the next line,\nand the one after"},
    {"binary", false, 'b', "", "as for x"},
    {"secret-file", true, '\0', "F", "as for x"},
    {"warn", false, 'w', "", "as for x"},
    {"counter", true, '\0', "N", "as for x"},
    {"algorithm-of-the-code", true, '\0', "A", "as for x"},
    {"the-period-of-the-code", true, '\0', "P", "as for x"},
};

TEST(HelpTextTest, DrawsTheOptionListFromTheTable) {
  const Command gnu = {"brevimo sum",
                       kGnuOptions,
                       "usage: brevimo sum\nOptions:\n",
                       {24, true},
                       "\nSee brevimo sum.\n"};
  EXPECT_EQ(HelpText(gnu, gnu.name),
            "usage: brevimo sum\n"
            "Options:\n"
            "  -c, --check           check the sums\n"
            "                        listed in FILE\n"
            "  -j, --jobs=N          N threads\n"
            "Only with --check:\n"
            "      --ignore-missing  pass over missing files\n"
            "  -h, --help            show this help\n"
            "\n"
            "See brevimo sum.\n");
  // Under another name, that name stands in the command's own throughout.
  EXPECT_EQ(HelpText(gnu, "sum").substr(0, 11), "usage: sum\n");

  // Options with one description share an entry, names wrapped at 79
  // columns; "-h, --help" is listed when the table does not list it.
  const Command plain = {"brevimo mac", kPlainOptions, "Options:\n", {19}, ""};
  EXPECT_EQ(HelpText(plain, plain.name),
            "Options:\n"
            "  --key-file KEY   the key\n"
            "  --a-rather-long-option VALUE\n"
            "                   on the next line,\n"
            "                   and the one after\n"
            "  -b, --secret-file F, -w, --counter N, --algorithm-of-the-code A,\n"
            "  --the-period-of-the-code P\n"
            "                   as for x\n"
            "  -h, --help       show this help\n");
}

TEST(HelpTextTest, GroupsListTheirCommandsOptions) {
  static constexpr OptionRule kFirst[] = {{"iterations", true, '\0', "N", "for the first"}};
  static constexpr OptionRule kSecond[] = {{"stored-file", true, '\0', "F", "for the second"}};
  static const Command first = {"brevimo pw first", kFirst, "", {}, "", nullptr};
  static const Command second = {"brevimo pw second", kSecond, "", {}, "", nullptr};
  static constexpr const Command* kCommands[] = {&first, &second};
  const Command listed = {"brevimo pw", {}, "Options:\n", {20}, "", nullptr, kCommands};
  EXPECT_EQ(HelpText(listed, listed.name),
            "Options:\n"
            "  --iterations N    for the first\n"
            "  --stored-file F   for the second\n"
            "  -h, --help        show this help\n");
  // Without a column, a help has no option list.
  const Command unlisted = {"brevimo pw", {}, "text\n", {}, "", nullptr, kCommands};
  EXPECT_EQ(HelpText(unlisted, unlisted.name), "text\n");
}

}  // namespace
