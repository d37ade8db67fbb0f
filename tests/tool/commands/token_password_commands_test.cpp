// brevimo token new|verify and password hash|verify, end to end: tokens made
// and checked under the setting, a key file or (asked for) the built-in
// key, the reason for every refused token, fields shown escaped, the
// stored forms of the engines, passlib and Django both ways, the
// refusals of passwords and stored texts, and the terminal's echo after an
// interrupted password prompt.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "support/openssl_reference.h"
#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo::SecureAuthEngine;
using brevimo::SessionPayload;
using brevimo_tool_test::Args;
using brevimo_tool_test::Concat;
using brevimo_tool_test::kSigningKey;
using brevimo_tool_test::kTool;
using brevimo_tool_test::Lines;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::ToolTest;

using TokenCommandsTest = ToolTest;
using PasswordCommandsTest = ToolTest;

// Signed returns |payload| signed the way the engines sign tokens.
std::string Signed(const std::string& payload, const std::string& key) {
  // The signature is the HMAC of the payload text alone. The dot and any line end after the
  // signature are not signed. Verification splits the token at its first '.', which is why a field
  // may not hold one.
  return payload + "." + SecureAuthEngine::hmac_sha256(key, payload);
}

// WithKeySetting runs with BREVIMO_SESSION_SIGNING_KEY set to |value|
// (nothing: unset).
brevimo_test::ProcessOptions WithKeySetting(const std::optional<std::string>& value) {
  brevimo_test::ProcessOptions options;
  // An empty optional leaves the variable unset in the child, and a string sets it, even to "".
  // The test below treats both the same.
  options.env = {{"BREVIMO_SESSION_SIGNING_KEY", value}};
  return options;
}

TEST_F(TokenCommandsTest, NewTokensVerifyUnderTheirKey) {
  // No key option is given, so the key comes from the setting the fixture's Run passes by default.
  // The in-process check below shows that setting is kSigningKey.
  const ProcessResult made =
      Run({"token", "new", "--user", "DIR_EXEC_01", "--role", "DIREKTUR", "--company", "PT_A"});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  // regex_match must cover all of stdout, so the token line is the only output. The fields are
  // user:role:company:issued:expires, followed by 64 lower-case hex digits.
  const std::regex token_form(R"(DIR_EXEC_01:DIREKTUR:PT_A:(\d+):(\d+)\.[0-9a-f]{64}\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(made.out, match, token_form)) << made.out;
  // With no --ttl, expires minus issued is 28800 seconds (8 × 3600).
  EXPECT_EQ(std::stoll(match[2]) - std::stoll(match[1]), 28800);  // eight hours
  // The lambda scopes the ScopedEnv to one call, so the variable is restored before the tool runs
  // again. substr drops the trailing '\n' that the tool prints.
  const SessionPayload payload = [&] {
    brevimo_test::ScopedEnv key("BREVIMO_SESSION_SIGNING_KEY", std::string(kSigningKey));
    return SecureAuthEngine::verify_session_token(made.out.substr(0, made.out.size() - 1));
  }();
  EXPECT_TRUE(payload.valid) << "signed as the engines sign";

  // The token, line end included, goes to standard input.
  const ProcessResult verified = Run({"token", "verify"}, made.out);
  EXPECT_EQ(verified.exit_status, 0) << verified.err;
  const std::vector<std::string> lines = Lines(verified.out);
  // The six lines are user, role, company, issued, expires and valid, in that order.
  ASSERT_EQ(lines.size(), 6u) << verified.out;
  EXPECT_EQ(lines[0], "user: DIR_EXEC_01");
  EXPECT_EQ(lines[5], "valid: yes");

  // A key file of the caller's own: its bytes exactly, the line end too.
  const std::string key = "a signing key of our own, 32 bytes or more\n";
  // The trailing '\n' is kept on purpose. The tool must sign with every byte of the file.
  Write("signing.key", key);
  const ProcessResult own = Run({"token", "new", "--user", "u", "--role", "HRD", "--company", "c",
                                 "--ttl", "60", "--key-file", "signing.key"});
  ASSERT_EQ(own.exit_status, 0) << own.err;
  EXPECT_EQ(own.err, "");
  ASSERT_TRUE(std::regex_match(own.out, match, std::regex(R"(u:HRD:c:(\d+):(\d+)\..*\n)")));
  EXPECT_EQ(std::stoll(match[2]) - std::stoll(match[1]), 60);
  // Everything before the first '.' is the signed payload. The fields hold no '.' because `token
  // new` refuses one (see the "r.x" case below).
  const std::string signed_text = own.out.substr(0, own.out.find('.'));
  // This keeps the output's line end, hence the "\n" added on the next comparison.
  const std::string signature = own.out.substr(own.out.find('.') + 1);
  EXPECT_EQ(signature, SecureAuthEngine::hmac_sha256(key, signed_text) + "\n");
  EXPECT_EQ(Run({"token", "verify", "--key-file", "signing.key"}, own.out).exit_status, 0);
  // Without --key-file the check uses the setting (kSigningKey), which differs from the file. The
  // token is refused with status 1, not 2.
  const ProcessResult other = Run({"token", "verify"}, own.out);
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.out, "valid: no (bad signature)\n");

  // One key file is one key: hmac-sha256 under the same file gives the
  // token's signature over the same payload.
  Write("payload.txt", signed_text);
  // The output has the sha256sum-like form "hex  name", with two spaces before the file name.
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
  // This is the file's text without its line end. The loop adds "\n" or "\r\n" to the file, and
  // both must be kept in the key.
  const std::string text = "a signing key of our own, 32 bytes or more";
  // The token runs from 1700000000 (2023-11-14 22:13:20 UTC) to 4102444800 (2100-01-01), so it is
  // never expired.
  const std::string payload = "u:r:c:1700000000:4102444800";
  for (const char* line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line_end)));
    Write("signing.key", text + line_end);
    // The signature is right for the bare text but wrong for the file's full bytes. The verdict
    // stays "bad signature" and only standard error adds the note.
    const ProcessResult old =
        Run({"token", "verify", "--key-file", "signing.key"}, Signed(payload, text) + "\n");
    // The note does not make the token valid. The exit status stays 1.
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
  // The note is only given when the bare text would have checked. Under an unrelated key, standard
  // error stays empty.
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.err, "");
}

TEST_F(TokenCommandsTest, VerifyGivesTheReason) {
  // The key is exactly 32 bytes with no line end, so it draws no short-key warning.
  const std::string file_key = "a file key of thirty-two bytes..";
  Write("signing.key", file_key);
  // In each case, `lines` counts stdout lines. A verdict of 1 line means no fields were shown, and
  // 6 means the whole decoded token was shown.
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
  // A case's options go after "token verify", and its token is fed with a line end.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Args args = {"token", "verify"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = Run(args, c.token + "\n");
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // ASSERT stops a case before lines.back() would be read from an unexpected count.
    ASSERT_EQ(lines.size(), c.lines) << result.out;
    EXPECT_EQ(lines.back(), c.last_line);
  }
}

TEST_F(TokenCommandsTest, VerifyShowsWhatTheTokenCarries) {
  // `out` is the exact stdout. It shows how each time is written: as a number and a UTC date where
  // one is given, and as the bare number otherwise.
  const struct {
    const char* label;
    std::string token;
    int status;
    const char* out;
  } kCases[] = {
      {"valid until 2100", Signed("DIR_01:DIREKTUR:PT_A:1700000000:4102444800", kSigningKey), 0,
       "user: DIR_01\nrole: DIREKTUR\ncompany: PT_A\n"
       "issued: 1700000000 (2023-11-14 22:13:20 UTC)\n"
       "expires: 4102444800 (2100-01-01 00:00:00 UTC)\nvalid: yes\n"},
      {"expired, leap day", Signed("hr:HRD:PT_B:951782400:951811200", kSigningKey), 1,
       "user: hr\nrole: HRD\ncompany: PT_B\n"
       "issued: 951782400 (2000-02-29 00:00:00 UTC)\n"
       "expires: 951811200 (2000-02-29 08:00:00 UTC)\n"
       "valid: no (expired at 2000-02-29 08:00:00 UTC)\n"},
      {"before 1970, beyond 9999", Signed("a:b:c:-86401:253402300800", kSigningKey), 0,
       "user: a\nrole: b\ncompany: c\n"
       "issued: -86401 (1969-12-30 23:59:59 UTC)\nexpires: 253402300800\nvalid: yes\n"},
      {"another key", Signed("DIR_01:DIREKTUR:PT_A:1700000000:4102444800", "other_key"), 1,
       "valid: no (bad signature)\n"},
  };
  // Fields are shown for expired tokens too. Only a bad signature shows the verdict alone.
  for (const auto& c : kCases) {
    const ProcessResult result = Run({"token", "verify"}, c.token + "\n");
    EXPECT_EQ(result.exit_status, c.status) << c.label << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.label;
  }
  // A token just made by the engine under the same key.
  brevimo_test::ScopedEnv key("BREVIMO_SESSION_SIGNING_KEY", std::string(kSigningKey));
  // The engine's token has no line end, so verify must accept input without one. It checks under
  // the default setting, which is the same key.
  const std::string fresh = SecureAuthEngine::create_session_token("u", "DIREKTUR", "PT_C", 28800);
  EXPECT_EQ(Run({"token", "verify"}, fresh).exit_status, 0);
}

// Without a key file or the setting, the built-in key, which anyone who has
// the program can read, is used only when asked for, and then with a
// warning.
TEST_F(TokenCommandsTest, TheBuiltInKeyIsNeverUsedSilently) {
  // These are the base arguments. Each case adds a key option or changes the setting.
  const Args make = {"token", "new", "--user", "u", "--role", "r", "--company", "c"};
  // An unset setting and an empty one must both count as no key at all.
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(setting ? "an empty setting" : "no setting");
    const ProcessResult refused = Run(make, "", WithKeySetting(setting));
    // Status 2 marks a refusal to run, kept apart from 1, which means "checked and invalid".
    // Nothing goes to stdout.
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("no key for signing: give --key-file K or set "
                               "BREVIMO_SESSION_SIGNING_KEY"),
              std::string::npos)
        << refused.err;
    // The refusal names the option, so the caller learns how to ask for the built-in key.
    EXPECT_NE(refused.err.find("--built-in-key"), std::string::npos) << refused.err;
    // Verify refuses without a key before it judges the token. That is why a token under "k" gives
    // 2 and not a bad-signature 1.
    const ProcessResult unchecked = Run(
        {"token", "verify"}, Signed("u:r:c:1700000000:4102444800", "k"), WithKeySetting(setting));
    EXPECT_EQ(unchecked.exit_status, 2);
    EXPECT_EQ(unchecked.out, "");
    EXPECT_NE(unchecked.err.find("no key for checking"), std::string::npos) << unchecked.err;

    // With --built-in-key it signs, but always with a warning on standard error.
    const ProcessResult made = Run(Concat(make, {"--built-in-key"}), "", WithKeySetting(setting));
    EXPECT_EQ(made.exit_status, 0) << made.err;
    EXPECT_NE(made.err.find("warning: signing with the built-in default key"), std::string::npos)
        << made.err;
    const ProcessResult checked =
        Run({"token", "verify", "--built-in-key"}, made.out, WithKeySetting(setting));
    EXPECT_EQ(checked.exit_status, 0) << checked.err;
    EXPECT_NE(checked.err.find("warning: checking with the built-in default key"),
              std::string::npos)
        << checked.err;
    // It is the engines' own default: a token of the client verifies.
    const brevimo_test::ScopedEnv no_setting("BREVIMO_SESSION_SIGNING_KEY", setting);
    EXPECT_TRUE(
        SecureAuthEngine::verify_session_token(made.out.substr(0, made.out.size() - 1)).valid);
  }
  // A key is a key: the setting or a file, without a word; --built-in-key
  // does not go with either.
  Write("signing.key", "a key file of at least 32 bytes.");
  // This key file is exactly 32 bytes, so neither a short-key warning nor any other note is
  // expected.
  const ProcessResult with_file =
      Run(Concat(make, {"--key-file", "signing.key"}), "", WithKeySetting(std::nullopt));
  EXPECT_EQ(with_file.exit_status, 0);
  EXPECT_EQ(with_file.err, "");
  // Run's default environment carries the setting, so this signs silently too.
  const ProcessResult with_setting = Run(make);
  EXPECT_EQ(with_setting.exit_status, 0);
  EXPECT_EQ(with_setting.err, "");
  // --built-in-key is refused when a key file is given, and also when the setting is present (the
  // default environment), even alone.
  for (const Args& both : {Concat(make, {"--built-in-key", "--key-file", "signing.key"}),
                           Concat(make, {"--built-in-key"})}) {
    SCOPED_TRACE(testing::PrintToString(both));
    const ProcessResult refused = Run(both);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--built-in-key"), std::string::npos) << refused.err;
  }
}

// A validly signed token may carry what a terminal obeys; its fields are
// shown escaped, never as they are.
TEST_F(TokenCommandsTest, ControlCharactersInFieldsAreShownEscaped) {
  // User holds an escape sequence a terminal would act on, ended by BEL. Role holds a literal
  // backslash and a lone 0x9b byte. Company holds the two-byte UTF-8 form of U+009B. The signature
  // is valid, so the fields are shown.
  const std::string token =
      Signed("u\x1b]2;owned\x07:r\\x\x9b:c\xc2\x9bz:1700000000:4102444800", kSigningKey);
  const ProcessResult result = Run({"token", "verify"}, token + "\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 6u) << result.out;
  // Control bytes become \xNN with lower-case hex. The printable characters between them stay.
  EXPECT_EQ(lines[0], "user: u\\x1b]2;owned\\x07");
  // A backslash already in the field is doubled, so "\x" in the output always marks an escape and
  // never field text.
  EXPECT_EQ(lines[1], "role: r\\\\x\\x9b");
  EXPECT_EQ(lines[2], "company: c\\xc2\\x9bz");  // U+009B, a C1 control
  EXPECT_EQ(lines[5], "valid: yes");
  EXPECT_NE(result.err.find("warning: the token's fields hold control characters"),
            std::string::npos)
      << result.err;
  // Every byte on stdout is printable ASCII or a line end, whatever the token held.
  for (const char c : result.out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte < 0x7f)) << static_cast<int>(byte);
  }
  // UTF-8 text is shown as it is, without a warning.
  const ProcessResult text =
      Run({"token", "verify"},
          Signed("ana\xc3\xa9:DIREKTUR:PT_\xe2\x82\xac:1700000000:4102444800", kSigningKey) + "\n");
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(Lines(text.out)[0], "user: ana\xc3\xa9");
}

TEST_F(TokenCommandsTest, NewRefusesWhatWouldNeverVerify) {
  // Zero bytes of key is refused as empty, separately from the short-key count.
  Write("empty.key", "");
  // A lone "\n" is 1 byte of key, because the line end is part of the key.
  Write("one-byte.key", "\n");
  // "fifteen bytes!\n" is 15 bytes with its line end, one below the minimum of 16. The 20-byte key
  // in the first test is accepted.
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
    // No case may print a token, not even a partial one.
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(PasswordCommandsTest, HashAndVerifyRoundTrip) {
  // 1000 iterations keep the test fast. The password's line end must not be hashed.
  const ProcessResult hashed =
      Run({"password", "hash", "--iterations", "1000"}, "correct horse battery\n");
  ASSERT_EQ(hashed.exit_status, 0) << hashed.err;
  // The stored form is $pbkdf2-sha256$count$salt$hash, with both salt and hash as 64 hex digits,
  // which is 32 bytes each.
  const std::regex stored_form(R"(\$pbkdf2-sha256\$1000\$[0-9a-f]{64}\$[0-9a-f]{64}\n)");
  ASSERT_TRUE(std::regex_match(hashed.out, stored_form)) << hashed.out;
  // The stored text is checked in-process without its line end.
  const std::string stored = hashed.out.substr(0, hashed.out.size() - 1);
  // The line end was not part of the password.
  EXPECT_TRUE(SecureAuthEngine::verify_password("correct horse battery", stored));

  // Only the first line is read, and one "\n" or "\r\n" is removed from it. Case and a trailing
  // space stay part of the password.
  static const struct {
    const char* input;
    int status;
  } kCases[] = {
      {"correct horse battery", 0},  // no line end at all
      {"correct horse battery\n", 0},
      {"correct horse battery\r\n", 0},
      {"correct horse battery\nsecond line is not read\n", 0},
      {"Correct horse battery\n", 1},
      {"correct horse battery \n", 1},
  };
  for (const auto& c : kCases) {
    const ProcessResult verified = Run({"password", "verify", stored}, c.input);
    EXPECT_EQ(verified.exit_status, c.status) << c.input;
    EXPECT_EQ(verified.out, c.status == 0 ? "valid: yes\n" : "valid: no\n") << c.input;
  }

  const ProcessResult by_default = Run({"password", "hash"}, "x\n");
  // The default count is 600000. It is at least 100000, so there is no few-iterations warning.
  EXPECT_EQ(by_default.out.rfind("$pbkdf2-sha256$600000$", 0), 0u) << by_default.out;
  EXPECT_EQ(by_default.err, "");
}

TEST_F(PasswordCommandsTest, RefusalsComeBeforeAnyWork) {
  // 64 'a's is a well-formed hex hash. Each case breaks something else.
  const std::string hash(64, 'a');
  Write("four-fields.txt", "$pbkdf2-sha256$1000$" + hash + "\n");
  // 2147483647 is the largest 32-bit int. It must be refused outright, not spent.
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
      {{"password", "verify", hash, "--stored-file", "huge.txt"},
       "x\n",
       "expected --stored-file F"},
      {{"password", "verify", hash}, "\n", "the password is empty"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // All refusals exit 2 with stdout empty, so no verdict is ever printed for them.
    const ProcessResult result = Run(c.args, c.stdin_text);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(PasswordCommandsTest, StoredFileAndTheAdvisedIterationCount) {
  // 99999 is one below the advised 100000. It is stored, but with a warning.
  const ProcessResult few = Run({"password", "hash", "--iterations", "99999"}, "pw\n");
  ASSERT_EQ(few.exit_status, 0) << few.err;
  EXPECT_NE(few.err.find("warning: 99999 iterations are few"), std::string::npos) << few.err;
  // The file keeps the line end `hash` printed. Verify must drop it from the stored text.
  Write("stored.txt", few.out);
  EXPECT_EQ(Run({"password", "verify", "--stored-file", "stored.txt"}, "pw\n").out, "valid: yes\n");
  const ProcessResult wrong = Run({"password", "verify", "--stored-file", "stored.txt"}, "pW\n");
  EXPECT_EQ(wrong.exit_status, 1);
  EXPECT_EQ(wrong.out, "valid: no\n");
  // 100000 is the first count without the warning.
  EXPECT_EQ(Run({"password", "hash", "--iterations", "100000"}, "pw\n").err, "");
}

// Base64 as the formats' rules give it (RFC 4648), written here apart from
// the tool's codec: the standard alphabet, padded (Django), or passlib's,
// '.' for '+' and no padding.
std::string Base64(const std::vector<std::uint8_t>& bytes, bool passlib) {
  // Digits 62 and 63 are "./" for passlib and "+/" for standard base64.
  const std::string digits =
      std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") +
      (passlib ? "./" : "+/");
  std::string text;
  // Only the low `count` bits of `bits` are unread. Older bits shifted above them are masked off
  // by the & 63.
  std::uint32_t bits = 0;
  int count = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;
    count += 8;
    // Each byte adds 8 bits, and every complete 6 bits becomes one digit. For "NaCl", 32 bits give
    // 5 digits with 2 bits left over.
    while (count >= 6) {
      count -= 6;
      text += digits[(bits >> count) & 63u];
    }
  }
  // The leftover 2 or 4 bits are shifted up and zero-filled into one last digit. "NaCl" thus
  // becomes the 6 digits "TmFDbA", and 32 bytes become 43 digits.
  if (count > 0) text += digits[(bits << (6 - count)) & 63u];
  while (!passlib && text.size() % 4 != 0) text += '=';
  return text;
}

std::vector<std::uint8_t> Unbase64(const std::string& text, bool passlib) {
  const std::string digits =
      std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") +
      (passlib ? "./" : "+/");
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    // Padding ends the digits, and nothing after it is read.
    if (c == '=') break;
    const std::size_t value = digits.find(c);
    // A character outside the alphabet fails the test. Masking with 63 only keeps the shift in
    // range after that failure.
    EXPECT_NE(value, std::string::npos) << text;
    bits = (bits << 6) | static_cast<std::uint32_t>(value & 63u);
    count += 6;
    // A byte comes out once 8 bits gather. Leftover bits under 8 are dropped, so 43 digits (258
    // bits) give 32 bytes.
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Pbkdf2 is PBKDF2-HMAC-SHA-256's first 32 bytes: OpenSSL's where the test
// has it, else the engines' (checked against OpenSSL and RFC 7914 in their
// own tests).
std::vector<std::uint8_t> Pbkdf2(const std::string& password, const std::vector<std::uint8_t>& salt,
                                 int iterations) {
  // The hex from OpenSSL is read two digits at a time. A lone trailing digit would be ignored.
  if (brevimo_test::OpenSslAvailable()) {
    const std::string hex = brevimo_test::OpenSslPbkdf2Sha256Hex(Bytes(password), salt, iterations);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
  }
  // The fallback passes the password's bytes exactly as given, with no encoding step.
  const brevimo::crypto::Sha256Digest key =
      brevimo::crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                          password.size(), salt.data(), salt.size(), iterations);
  return std::vector<std::uint8_t>(key.begin(), key.end());
}

// Fields splits at every '$' and keeps empty fields. A leading '$' gives an empty first field, so
// "$a$b" yields "", "a" and "b", and text without '$' yields itself.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t dollar; (dollar = text.find('$', start)) != std::string::npos;
       start = dollar + 1) {
    fields.push_back(text.substr(start, dollar - start));
  }
  fields.push_back(text.substr(start));
  return fields;
}

// passlib's and Django's stored texts, made here by their published rules,
// verify; and what the tool makes in their forms follows those rules.
TEST_F(PasswordCommandsTest, PasslibAndDjangoFormsBothWays) {
  // RFC 7914, section 11: PBKDF2-HMAC-SHA-256 of "Password", salt "NaCl",
  // 80000 iterations, begins 4d dc d8 f6 0b 98 be 21 ...
  const std::vector<std::uint8_t> rfc = {0x4d, 0xdc, 0xd8, 0xf6, 0x0b, 0x98, 0xbe, 0x21,
                                         0x83, 0x0c, 0xee, 0x5e, 0xf2, 0x27, 0x01, 0xf9,
                                         0x64, 0x1a, 0x44, 0x18, 0xd0, 0x4c, 0x04, 0x14,
                                         0xae, 0xff, 0x08, 0x87, 0x6b, 0x34, 0xab, 0x56};
  // The reference derivation is checked against the published vector before anything below relies
  // on it.
  ASSERT_EQ(Pbkdf2("Password", Bytes("NaCl"), 80000), rfc);
  // Django stores its salt as plain text and the hash as padded standard base64.
  const std::string django = "pbkdf2_sha256$80000$NaCl$" + Base64(rfc, false);
  // passlib encodes both salt and hash in its own base64: '.' for '+', no padding.
  const std::string passlib =
      "$pbkdf2-sha256$80000$" + Base64(Bytes("NaCl"), true) + "$" + Base64(rfc, true);
  // The two expected texts differ only in '+' against '.' and the final '='.
  EXPECT_EQ(django, "pbkdf2_sha256$80000$NaCl$TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y=");
  EXPECT_EQ(passlib, "$pbkdf2-sha256$80000$TmFDbA$TdzY9guYviGDDO5e8icB.WQaRBjQTAQUrv8Ih2s0q1Y");
  Write("django.txt", django + "\n");
  Write("passlib.txt", passlib + "\n");
  // Each file ends with a line end, which verify removes before reading the form.
  for (const char* file : {"django.txt", "passlib.txt"}) {
    SCOPED_TRACE(file);
    const ProcessResult good = Run({"password", "verify", "--stored-file", file}, "Password\n");
    EXPECT_EQ(good.exit_status, 0) << good.err;
    EXPECT_EQ(good.out, "valid: yes\n");
    // Only the first letter's case differs, and that must be enough to refuse.
    const ProcessResult bad = Run({"password", "verify", "--stored-file", file}, "password\n");
    EXPECT_EQ(bad.exit_status, 1) << bad.err;
    EXPECT_EQ(bad.out, "valid: no\n");
  }

  // Made by the tool: each form's salt and hash, read by the rules, give
  // back PBKDF2 of the password; and the tool verifies its own.
  for (const char* format : {"brevimo", "passlib", "django"}) {
    SCOPED_TRACE(format);
    // The password holds UTF-8 "ä" and a space. Its bytes must be hashed as they are and verified
    // after a round trip.
    const ProcessResult made =
        Run({"password", "hash", "--format", format, "--iterations", "1000"}, "p\xc3\xa4ss w\n");
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const std::string text = made.out.substr(0, made.out.size() - 1);
    const std::vector<std::string> fields = Fields(text);
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
    if (std::string(format) == "django") {
      ASSERT_EQ(fields.size(), 4u) << text;
      EXPECT_EQ(fields[0], "pbkdf2_sha256");
      EXPECT_EQ(fields[1], "1000");
      // The Django salt is 22 letters and digits, used as its ASCII bytes, not decoded.
      EXPECT_TRUE(std::regex_match(fields[2], std::regex("[A-Za-z0-9]{22}"))) << fields[2];
      // 44 characters is the padded standard base64 of 32 bytes.
      EXPECT_EQ(fields[3].size(), 44u);
      salt = Bytes(fields[2]);
      hash = Unbase64(fields[3], false);
    } else {
      ASSERT_EQ(fields.size(), 5u) << text;
      EXPECT_EQ(fields[0], "");
      EXPECT_EQ(fields[1], "pbkdf2-sha256");
      EXPECT_EQ(fields[2], "1000");
      const bool hex = std::string(format) == "brevimo";
      // In brevimo's form the hash is 64 hex digits. In passlib's it is 43 digits from "./" and
      // letters and digits.
      const std::regex form(hex ? "[0-9a-f]{64}" : "[A-Za-z0-9./]{43}");
      EXPECT_TRUE(std::regex_match(fields[4], form)) << fields[4];
      if (hex) {
        // brevimo's salt is decoded from hex. Its length is not asserted here.
        for (std::size_t i = 0; i + 1 < fields[3].size(); i += 2) {
          salt.push_back(static_cast<std::uint8_t>(std::stoi(fields[3].substr(i, 2), nullptr, 16)));
        }
        for (std::size_t i = 0; i + 1 < fields[4].size(); i += 2) {
          hash.push_back(static_cast<std::uint8_t>(std::stoi(fields[4].substr(i, 2), nullptr, 16)));
        }
      } else {
        salt = Unbase64(fields[3], true);
        hash = Unbase64(fields[4], true);
        // 16 bytes of salt take 22 passlib digits.
        EXPECT_EQ(salt.size(), 16u);  // passlib's default
      }
    }
    // The hash must equal PBKDF2 of the password under the salt as that form's rules decode it.
    EXPECT_EQ(hash, Pbkdf2("p\xc3\xa4ss w", salt, 1000));
    Write("made.txt", made.out);
    EXPECT_EQ(Run({"password", "verify", "--stored-file", "made.txt"}, "p\xc3\xa4ss w\n").out,
              "valid: yes\n");
  }

  // Each form by its own rules: what fits none is refused before any work.
  const std::string hash43(43, 'A');
  static const struct {
    std::string stored;
    const char* message;
  } kRefused[] = {
      {"$pbkdf2-sha256$1000$c2FsdA$" + hash43.substr(1), "nor 43 characters of passlib's"},
      {"$pbkdf2-sha256$1000$c2F=dA$" + hash43, "the salt is not passlib's base64"},
      {"$pbkdf2-sha256$1000$c2FsdA$" + hash43.substr(1) + "B", "the hash is not passlib's base64"},
      {"pbkdf2_sha256$1000$$" + Base64(rfc, false), "the salt is empty"},
      {"pbkdf2_sha256$1000$NaCl$" + Base64(rfc, true), "44 characters of base64"},
      {"pbkdf2_sha256$1000$NaCl", "expected 4 fields"},
      {"pbkdf2_sha256$0$NaCl$" + Base64(rfc, false), "from 1 to 10000000"},
      {"pbkdf2_sha256$10000001$NaCl$" + Base64(rfc, false), "above 10000000"},
      {"$pbkdf2-sha256$-5$c2FsdA$" + Base64(rfc, true), "from 1 to 10000000"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.stored);
    // Written without a line end, so a file's last line may end either way.
    Write("refused.txt", c.stored);
    // No refused text gets as far as reading the password.
    const ProcessResult result = Run({"password", "verify", "--stored-file", "refused.txt"}, "x\n");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  const ProcessResult unknown = Run({"password", "hash", "--format", "bcrypt"}, "x\n");
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_NE(unknown.err.find("--format: expected brevimo, passlib or django"), std::string::npos);
}

// The stored text comes from a file or standard input; on the command
// line, where ps shows it, it is taken with a warning.
TEST_F(PasswordCommandsTest, StoredTextFromAFileOrStandardInput) {
  // The stored text keeps its line end, so it forms the first line of piped input.
  const std::string stored = Run({"password", "hash", "--iterations", "1000"}, "pw\n").out;
  ASSERT_FALSE(stored.empty());
  // With "-", the first line of standard input is the stored text and the next line is the
  // password.
  const ProcessResult piped = Run({"password", "verify", "--stored-file", "-"}, stored + "pw\n");
  EXPECT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.out, "valid: yes\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(Run({"password", "verify", "--stored-file", "-"}, stored + "pW\n").out, "valid: no\n");
  // A stored line with nothing after it is refused with status 2, not judged as a wrong password.
  const ProcessResult no_password = Run({"password", "verify", "--stored-file", "-"}, stored);
  EXPECT_EQ(no_password.exit_status, 2);
  EXPECT_NE(no_password.err.find("no password"), std::string::npos) << no_password.err;

  // As an argument the stored text is still used and checked, but a warning names the exposure.
  const ProcessResult argument =
      Run({"password", "verify", stored.substr(0, stored.size() - 1)}, "pw\n");
  EXPECT_EQ(argument.exit_status, 0) << argument.err;
  EXPECT_EQ(argument.out, "valid: yes\n");
  EXPECT_NE(argument.err.find("warning: the stored password on the command line is shown by ps"),
            std::string::npos)
      << argument.err;
}

TEST_F(PasswordCommandsTest, InterruptedPromptGivesTheEchoBack) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    // The tool runs under a pseudo-terminal, and the signal is sent once the prompt is shown.
    const brevimo_test::TerminalRun run = brevimo_test::RunAtTerminalPrompt(
        brevimo_test::TargetCommand(kTool, {"password", "hash"}), "Password: ", signal_number);
    // Without pseudo-terminals the whole test is skipped at the first signal.
    if (!run.supported) GTEST_SKIP() << "no pseudo-terminals here; the prompt is not tested";
    EXPECT_TRUE(run.prompted) << "the prompt did not appear with the echo off: " << run.output;
    // The tool must end by the signal it got, yet leave the terminal's echo on.
    EXPECT_EQ(run.signal, signal_number) << "exit status " << run.exit_status;
    EXPECT_TRUE(run.echo_on);
  }
}

}  // namespace
