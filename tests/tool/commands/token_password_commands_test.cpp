// brevimo token new|verify and password hash|verify, end to end: tokens made
// and checked under the setting, a key file or the built-in key, the reason
// for every refused token, the refusals of passwords and stored texts, and
// the terminal's echo after an interrupted password prompt.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo::SecureAuthEngine;
using brevimo::SessionPayload;
using brevimo_tool_test::Args;
using brevimo_tool_test::kSigningKey;
using brevimo_tool_test::kTool;
using brevimo_tool_test::Lines;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::ToolTest;

using TokenCommandsTest = ToolTest;
using PasswordCommandsTest = ToolTest;

// Signed returns |payload| signed the way the engines sign tokens.
std::string Signed(const std::string& payload, const std::string& key) {
  return payload + "." + SecureAuthEngine::hmac_sha256(key, payload);
}

// WithKeySetting runs with BREVIMO_SESSION_SIGNING_KEY set to |value|
// (nothing: unset).
brevimo_test::ProcessOptions WithKeySetting(const std::optional<std::string>& value) {
  brevimo_test::ProcessOptions options;
  options.env = {{"BREVIMO_SESSION_SIGNING_KEY", value}};
  return options;
}

TEST_F(TokenCommandsTest, NewTokensVerifyUnderTheirKey) {
  const ProcessResult made =
      Run({"token", "new", "--user", "DIR_EXEC_01", "--role", "DIREKTUR", "--company", "PT_A"});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const std::regex token_form(R"(DIR_EXEC_01:DIREKTUR:PT_A:(\d+):(\d+)\.[0-9a-f]{64}\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(made.out, match, token_form)) << made.out;
  EXPECT_EQ(std::stoll(match[2]) - std::stoll(match[1]), 28800);  // eight hours
  const SessionPayload payload = [&] {
    brevimo_test::ScopedEnv key("BREVIMO_SESSION_SIGNING_KEY", std::string(kSigningKey));
    return SecureAuthEngine::verify_session_token(made.out.substr(0, made.out.size() - 1));
  }();
  EXPECT_TRUE(payload.valid) << "signed as the engines sign";

  const ProcessResult verified = Run({"token", "verify"}, made.out);
  EXPECT_EQ(verified.exit_status, 0) << verified.err;
  const std::vector<std::string> lines = Lines(verified.out);
  ASSERT_EQ(lines.size(), 6u) << verified.out;
  EXPECT_EQ(lines[0], "user: DIR_EXEC_01");
  EXPECT_EQ(lines[5], "valid: yes");

  // A key file of the caller's own: its bytes exactly, the line end too.
  const std::string key = "a signing key of our own, 32 bytes or more\n";
  Write("signing.key", key);
  const ProcessResult own = Run({"token", "new", "--user", "u", "--role", "HRD", "--company", "c",
                                 "--ttl", "60", "--key-file", "signing.key"});
  ASSERT_EQ(own.exit_status, 0) << own.err;
  EXPECT_EQ(own.err, "");
  ASSERT_TRUE(std::regex_match(own.out, match, std::regex(R"(u:HRD:c:(\d+):(\d+)\..*\n)")));
  EXPECT_EQ(std::stoll(match[2]) - std::stoll(match[1]), 60);
  const std::string signed_text = own.out.substr(0, own.out.find('.'));
  const std::string signature = own.out.substr(own.out.find('.') + 1);
  EXPECT_EQ(signature, SecureAuthEngine::hmac_sha256(key, signed_text) + "\n");
  EXPECT_EQ(Run({"token", "verify", "--key-file", "signing.key"}, own.out).exit_status, 0);
  const ProcessResult other = Run({"token", "verify"}, own.out);
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.out, "valid: no (bad signature)\n");

  // One key file is one key: hmac-sha256 under the same file gives the
  // token's signature over the same payload.
  Write("payload.txt", signed_text);
  const ProcessResult mac = Run({"hmac-sha256", "--key-file", "signing.key", "payload.txt"});
  ASSERT_EQ(mac.exit_status, 0) << mac.err;
  EXPECT_EQ(mac.out, signature.substr(0, 64) + "  payload.txt\n");

  // 16 to 31 bytes sign, with a warning.
  Write("short.key", "twenty bytes of key\n");
  const ProcessResult short_key = Run(
      {"token", "new", "--user", "u", "--role", "r", "--company", "c", "--key-file", "short.key"});
  EXPECT_EQ(short_key.exit_status, 0);
  EXPECT_NE(short_key.err.find("warning: short.key: the key has 20 bytes; 32 or more are advised"),
            std::string::npos)
      << short_key.err;
}

// Key files once lost their line end for tokens alone; a token signed so is
// refused under the file now, with a note that says why.
TEST_F(TokenCommandsTest, ATokenSignedWithoutTheLineEndIsNamed) {
  const std::string text = "a signing key of our own, 32 bytes or more";
  const std::string payload = "u:r:c:1700000000:4102444800";
  for (const char* line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line_end)));
    Write("signing.key", text + line_end);
    const ProcessResult old =
        Run({"token", "verify", "--key-file", "signing.key"}, Signed(payload, text) + "\n");
    EXPECT_EQ(old.exit_status, 1);
    EXPECT_EQ(old.out, "valid: no (bad signature)\n");
    EXPECT_NE(old.err.find("note: the token was signed with the key file's text without its "
                           "line end"),
              std::string::npos)
        << old.err;
  }
  // Under another key there is nothing to say.
  const ProcessResult other = Run({"token", "verify", "--key-file", "signing.key"},
                                  Signed(payload, "another key entirely, 32 bytes long") + "\n");
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.err, "");
}

TEST_F(TokenCommandsTest, VerifyGivesTheReason) {
  const std::string file_key = "a file key of thirty-two bytes..";
  Write("signing.key", file_key);
  const struct {
    const char* label;
    std::string token;
    Args options;
    int status;
    const char* last_line;
    std::size_t lines;
  } kCases[] = {
      {"valid until 2100",
       Signed("u:r:c:1700000000:4102444800", kSigningKey),
       {},
       0,
       "valid: yes",
       6},
      {"expired",
       Signed("u:r:c:1700000000:1700028800", kSigningKey),
       {},
       1,
       "valid: no (expired at 2023-11-15 06:13:20 UTC)",
       6},
      {"expired before year 0",
       Signed("u:r:c:-62167219202:-62167219201", kSigningKey),
       {},
       1,
       "valid: no (expired at -62167219201)",
       6},
      {"issued in the future",
       Signed("u:r:c:4102444800:4102473600", kSigningKey),
       {},
       1,
       "valid: no (issued in the future)",
       6},
      {"another key",
       Signed("u:r:c:1700000000:4102444800", "other"),
       {},
       1,
       "valid: no (bad signature)",
       1},
      {"changed payload",
       "u:r:C:1700000000:4102444800" +
           Signed("u:r:c:1700000000:4102444800", kSigningKey).substr(27),
       {},
       1,
       "valid: no (bad signature)",
       1},
      {"key file",
       Signed("u:r:c:1700000000:4102444800", file_key),
       {"--key-file", "signing.key"},
       0,
       "valid: yes",
       6},
      {"not a token", "DIR_01:DIREKTUR", {}, 1, "valid: no (malformed)", 1},
      {"four fields", Signed("u:r:c:1700000000", kSigningKey), {}, 1, "valid: no (malformed)", 1},
      {"one hex digit short",
       Signed("u:r:c:1:4102444800", kSigningKey).substr(0, 19 + 63),
       {},
       1,
       "valid: no (malformed)",
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Args args = {"token", "verify"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = Run(args, c.token + "\n");
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), c.lines) << result.out;
    EXPECT_EQ(lines.back(), c.last_line);
  }
}

TEST_F(TokenCommandsTest, TheBuiltInKeyIsNeverUsedSilently) {
  const Args make = {"token", "new", "--user", "u", "--role", "r", "--company", "c"};
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    const ProcessResult made = Run(make, "", WithKeySetting(setting));
    EXPECT_EQ(made.exit_status, 0) << made.err;
    EXPECT_NE(made.err.find("warning: signing with the built-in default key"), std::string::npos)
        << made.err;
    const ProcessResult checked = Run({"token", "verify"}, made.out, WithKeySetting(setting));
    EXPECT_EQ(checked.exit_status, 0) << checked.err;
    EXPECT_NE(checked.err.find("warning: checking with the built-in default key"),
              std::string::npos)
        << checked.err;
  }
  Write("signing.key", "a key file of at least 32 bytes.");
  const ProcessResult with_file = Run(Args{"token", "new", "--user", "u", "--role", "r",
                                           "--company", "c", "--key-file", "signing.key"},
                                      "", WithKeySetting(std::nullopt));
  EXPECT_EQ(with_file.exit_status, 0);
  EXPECT_EQ(with_file.err, "");
}

TEST_F(TokenCommandsTest, NewRefusesWhatWouldNeverVerify) {
  Write("empty.key", "");
  Write("one-byte.key", "\n");
  Write("short.key", "fifteen bytes!\n");
  static const struct {
    Args args;  // after "token new"
    const char* message;
  } kCases[] = {
      {{"--user", "a:b", "--role", "r", "--company", "c"}, "--user: may not be empty or hold"},
      {{"--user", "u", "--role", "r.x", "--company", "c"}, "--role: "},
      {{"--user", "u", "--role", "r", "--company", ""}, "--company: "},
      {{"--user", "u\n", "--role", "r", "--company", "c"}, "--user: "},
      {{"--user", "u", "--role", "r"}, "--user, --role and --company are required"},
      {{"--user", "u", "--role", "r", "--company", "c", "--ttl", "0"},
       "--ttl: expected a whole number from 1 to 31536000"},
      {{"--user", "u", "--role", "r", "--company", "c", "--ttl", "31536001"}, "--ttl: "},
      {{"--user", "u", "--role", "r", "--company", "c", "--key-file", "no-such.key"},
       "no-such.key: "},
      {{"--user", "u", "--role", "r", "--company", "c", "--key-file", "empty.key"},
       "empty.key: the key is empty"},
      // Too short to sign with: the line end counts, it is part of the key.
      {{"--user", "u", "--role", "r", "--company", "c", "--key-file", "one-byte.key"},
       "one-byte.key: the key has 1 bytes, too few to sign with (at least 16"},
      {{"--user", "u", "--role", "r", "--company", "c", "--key-file", "short.key"},
       "short.key: the key has 15 bytes, too few"},
  };
  for (const auto& c : kCases) {
    Args args = {"token", "new"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(PasswordCommandsTest, RefusalsComeBeforeAnyWork) {
  const std::string hash(64, 'a');
  Write("four-fields.txt", "$pbkdf2-sha256$1000$" + hash + "\n");
  Write("huge.txt", "$pbkdf2-sha256$2147483647$00$" + hash + "\n");
  static const struct {
    Args args;
    const char* stdin_text;
    const char* message;
  } kCases[] = {
      {{"password", "hash"}, "\n", "the password is empty"},
      {{"password", "hash"}, "\r\n", "the password is empty"},
      {{"password", "verify", "--stored-file", "huge.txt"}, "\n", "above 10000000"},
      {{"password", "verify", "--stored-file", "huge.txt"},
       "x\n",
       "the iteration count is above 10000000, the most a check spends"},
      {{"password", "verify", "$pbkdf2-sha256$10000001$00$" + hash}, "x\n", "above 10000000"},
      // Counts are decimal digits from 1: each of these would cost an
      // iteration for a text that hash never writes.
      {{"password", "verify", "$pbkdf2-sha256$0$00$" + hash}, "x\n", "from 1 to 10000000"},
      {{"password", "verify", "$pbkdf2-sha256$-1$00$" + hash}, "x\n", "from 1 to 10000000"},
      {{"password", "verify", "$pbkdf2-sha256$+1$00$" + hash}, "x\n", "from 1 to 10000000"},
      {{"password", "verify", "$pbkdf2-sha256$ 1$00$" + hash}, "x\n", "from 1 to 10000000"},
      {{"password", "verify", "$pbkdf2-sha256$1abc$00$" + hash}, "x\n", "from 1 to 10000000"},
      // hash refuses what verify refuses, under the same limit.
      {{"password", "hash", "--iterations", "10000001"}, "pw\n", "from 1 to 10000000"},
      {{"password", "verify", "--stored-file", "four-fields.txt"},
       "x\n",
       "malformed: expected 5 fields"},
      {{"password", "verify", "$pbkdf2-sha256$many$00$" + hash},
       "x\n",
       "malformed: the iteration count"},
      {{"password", "verify", "$pbkdf2-sha256$1000$00$" + std::string(64, 'A')},
       "x\n",
       "malformed: the hash is not 64 lower-case"},
      {{"password", "verify", "hunter2"}, "x\n", "malformed: not a stored password"},
      {{"password", "verify", "--stored-file", "no-such.txt"}, "x\n", "no-such.txt: "},
      {{"password", "verify", hash, "--stored-file", "huge.txt"}, "x\n", "expected the stored"},
      {{"password", "verify", hash}, "\n", "the password is empty"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args, c.stdin_text);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(PasswordCommandsTest, StoredFileAndTheAdvisedIterationCount) {
  const ProcessResult few = Run({"password", "hash", "--iterations", "99999"}, "pw\n");
  ASSERT_EQ(few.exit_status, 0) << few.err;
  EXPECT_NE(few.err.find("warning: 99999 iterations are few"), std::string::npos) << few.err;
  Write("stored.txt", few.out);
  EXPECT_EQ(Run({"password", "verify", "--stored-file", "stored.txt"}, "pw\n").out, "valid: yes\n");
  const ProcessResult wrong = Run({"password", "verify", "--stored-file", "stored.txt"}, "pW\n");
  EXPECT_EQ(wrong.exit_status, 1);
  EXPECT_EQ(wrong.out, "valid: no\n");
  EXPECT_EQ(Run({"password", "hash", "--iterations", "100000"}, "pw\n").err, "");
}

TEST_F(PasswordCommandsTest, InterruptedPromptGivesTheEchoBack) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const brevimo_test::TerminalRun run = brevimo_test::RunAtTerminalPrompt(
        brevimo_test::TargetCommand(kTool, {"password", "hash"}), "Password: ", signal_number);
    if (!run.supported) GTEST_SKIP() << "no pseudo-terminals here; the prompt is not tested";
    EXPECT_TRUE(run.prompted) << "the prompt did not appear with the echo off: " << run.output;
    EXPECT_EQ(run.signal, signal_number) << "exit status " << run.exit_status;
    EXPECT_TRUE(run.echo_on);
  }
}

}  // namespace
