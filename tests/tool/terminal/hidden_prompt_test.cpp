// The one hidden prompt of the tool (password hash and verify, otp import,
// token verify): the terminal's echo is off while a secret is typed, and on
// again whenever the program stops or ends.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_tool_test::kTool;

struct Prompt {
  std::vector<std::string> args;
  const char* text;
};

const Prompt kPrompts[] = {
    {{"password", "hash"}, "Password: "},
    {{"password", "verify", "0000000000000000000000000000000000000000000000000000000000000000"},
     "Password: "},
    {{"password", "verify", "--stored-file", "-"}, "Stored password: "},
    {{"otp", "import", "--secret-file", "never-written.secret"}, "otpauth URI: "},
    {{"token", "verify", "--built-in-key"}, "Token: "},
};

// token verify takes the built-in key only when no setting names another.
class HiddenPromptTest : public testing::Test {
 private:
  brevimo_test::ScopedEnv no_key_{"BREVIMO_SESSION_SIGNING_KEY", std::nullopt};
};

// Ctrl-Z, then fg: the shell turns the echo on at the stop; the prompt must
// turn it off again, or the rest of the secret shows as it is typed.
TEST_F(HiddenPromptTest, CtrlZShowsTheEchoAndFgHidesItAgain) {
  for (const Prompt& prompt : kPrompts) {
    SCOPED_TRACE(prompt.args[0] + " " + prompt.args[1]);
    const brevimo_test::StoppedRun run = brevimo_test::RunStoppedAtTerminalPrompt(
        brevimo_test::TargetCommand(kTool, prompt.args), prompt.text);
    if (!run.supported) GTEST_SKIP() << "no job control here; the stop is not tested";
    ASSERT_TRUE(run.prompted) << "the prompt did not appear with the echo off";
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(run.echo_on_while_stopped) << "a stopped program leaves the shell no echo";
    EXPECT_TRUE(run.echo_off_after_continue) << "the secret would show after fg";
    EXPECT_TRUE(run.ended_by_interrupt);
    EXPECT_TRUE(run.echo_on_at_end);
  }
}

// Any signal that ends the program and can be caught gives the echo back
// first, then ends the program as it would have.
TEST_F(HiddenPromptTest, EverySignalThatEndsTheProgramGivesTheEchoBack) {
  const std::vector<int> signals = brevimo_test::CatchableEndingSignals();
  if (signals.empty()) GTEST_SKIP() << "no such signals on this platform";
  for (const Prompt& prompt : kPrompts) {
    for (const int signal_number : signals) {
      SCOPED_TRACE(prompt.args[0] + " " + prompt.args[1] + ", signal " +
                   std::to_string(signal_number));
      const brevimo_test::TerminalRun run = brevimo_test::RunAtTerminalPrompt(
          brevimo_test::TargetCommand(kTool, prompt.args), prompt.text, signal_number);
      if (!run.supported) GTEST_SKIP() << "no pseudo-terminals here; the prompt is not tested";
      EXPECT_TRUE(run.prompted) << run.output;
      EXPECT_EQ(run.signal, signal_number) << "exit status " << run.exit_status;
      EXPECT_TRUE(run.echo_on);
    }
  }
}

}  // namespace
