// The brevimo program as a whole, end to end: started under the name
// sha256sum it is that command; every command refuses bad input with a
// message and no output; each command and group has its help, and the
// program its version. The commands' own behaviour is tested beside them,
// in commands/, checksums/ and digest/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_tool_test::Args;
using brevimo_tool_test::kTool;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::Sha256Hex;
using brevimo_tool_test::ToolTest;

// The version the tool should report; the macro must expand to a string literal for this array to
// compile, and the version check compares the output against it exactly.
constexpr char kVersion[] = BREVIMO_VERSION;

// Each test runs the tool in a scratch directory of its own.
using BrevimoToolTest = ToolTest;

// The tool chooses its behaviour by the name it was started under, so this test copies the
// executable into the scratch directory as sha256sum and runs the copy; messages and help then
// carry that name instead of brevimo.
TEST_F(BrevimoToolTest, StartedAsSha256sumItIsTheSha256Command) {
  // A copy under that name, as on Windows (a link elsewhere does the same).
  const std::filesystem::path tool(kTool);
  // extension() keeps any suffix such as .exe, so the copy stays runnable where one is needed;
  // with no suffix the name is plain sha256sum.
  const std::string copy = Path("sha256sum" + tool.extension().string()).string();
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and the assert stops the test
  // before any run starts a copy that is not there.
  std::filesystem::copy_file(tool, copy, error);
  ASSERT_FALSE(error) << error.message();
  Write("abc", "abc");
  // Every run in this test starts the copy, not kTool, with the given arguments.
  const auto run = [this, &copy](const Args& args) {
    return RunCommand(brevimo_test::TargetCommand(copy, args));
  };

  // One readable file and one missing one: the first file's digest is still printed, and the
  // missing file makes the exit status 1, not the 2 of refused usage.
  const ProcessResult digests = run({"abc", "no-such-file"});
  EXPECT_EQ(digests.exit_status, 1);
  EXPECT_EQ(digests.out, Sha256Hex("abc") + "  abc\n");
  // rfind(prefix, 0) == 0 is true only when err starts with the prefix; the text after the file
  // name is left unchecked.
  EXPECT_EQ(digests.err.rfind("sha256sum: no-such-file: ", 0), 0u) << digests.err;
  // Digest, two spaces, then the name: the same layout the first run printed, which the check mode
  // reads back.
  Write("SUMS", Sha256Hex("abc") + "  abc\n");
  EXPECT_EQ(run({"-c", "SUMS"}).out, "abc: OK\n");
  // Both the error prefix and the help hint name sha256sum, not brevimo.
  EXPECT_EQ(run({"--tag", "-t", "abc"}).err,
            "sha256sum: --tag does not support --text mode (see 'sha256sum --help')\n");
  EXPECT_EQ(run({"--help"}).out.rfind("usage: sha256sum [OPTION]", 0), 0u);
}

// Every case must exit 2, write nothing to standard output, and start its error with "brevimo: "
// followed somewhere by the expected fragment.
TEST_F(BrevimoToolTest, BadInputIsRefusedWithAMessageAndNoOutput) {
  Write("good.secret", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\n");
  Write("bad.secret", "GEZDGNBV1\n");  // '1' is not in the Base32 alphabet
  Write("data.txt", "data");
  // Each case pairs arguments with a fragment of the error; fragments ending in ": " leave the
  // rest of the message unchecked.
  static const struct {
    Args args;
    const char* message;
  } kCases[] = {
      // Missing files.
      {{"hmac-sha256", "--key-file", "no-such-key", "data.txt"}, "no-such-key: "},
      {{"otp", "code", "--secret-file", "no-such-secret"}, "no-such-secret: "},
      // Bad secrets.
      {{"otp", "code", "--secret-file", "bad.secret"}, "bad.secret: not Base32"},
      {{"otp", "verify", "123456", "--secret-file", "bad.secret"}, "bad.secret: not Base32"},
      // Unknown commands and options.
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"otp", "frobnicate"}, "unknown command 'frobnicate'"},
      {{"otp"}, "missing command"},
      {{"sha256", "--bogus"}, "unknown option '--bogus'"},
      {{"sha256", "-x"}, "unknown option '-x'"},
      {{"sha256", "--check=yes"}, "'--check' takes no value"},
      {{"sha256", "--s"}, "option '--s' is ambiguous; possibilities: '--status' '--strict'"},
      {{"sha256", "--tag", "--check"}, "the --tag option is meaningless when verifying"},
      {{"sha256", "--quiet"}, "the --quiet option is meaningful only when verifying"},
      // Bad option values.
      {{"otp", "code", "--secret-file", "good.secret", "--digits", "9"}, "--digits: "},
      {{"otp", "code", "--secret-file", "good.secret", "--digits", "6x"}, "--digits: "},
      {{"otp", "code", "--secret-file", "good.secret", "--period", "0"}, "--period: "},
      {{"otp", "code", "--secret-file", "good.secret", "--algorithm", "md5"}, "--algorithm: "},
      {{"otp", "code", "--secret-file", "good.secret", "--time", "soon"}, "--time: "},
      {{"otp", "code", "--secret-file", "good.secret", "--time", "-1"}, "before the start time"},
      {{"otp", "code", "--secret-file", "good.secret", "--scheme", "other"}, "--scheme: "},
      {{"otp", "code", "--secret-file", "good.secret", "--scheme", "engine", "--digits", "8"},
       "6 digits"},
      {{"otp", "verify", "1", "--secret-file", "good.secret", "--window", "-1"}, "--window: "},
      {{"password", "hash", "--iterations", "0"}, "--iterations: "},
      {{"password", "hash", "--iterations", "many"}, "--iterations: "},
      {{"otp", "code", "--digits"}, "'--digits' needs a value"},
      // Missing or extra arguments; secrets never on the command line.
      {{"hmac-sha256", "data.txt"}, "--key-file is required"},
      {{"hmac-sha256", "--key-file", "-"}, "a FILE cannot be standard input too"},
      {{"hmac-sha256", "--key-file", "-", "-c", "data.txt", "-"},
       "a FILE cannot be standard input too"},
      {{"otp", "code"}, "--secret-file is required"},
      {{"otp", "verify", "--secret-file", "good.secret"}, "expected one argument"},
      {{"otp", "new", "--issuer", "Veltaro"}, "--issuer and --account are required"},
      {{"otp", "new", "--issuer", "A:B", "--account", "x"}, "may not hold ':'"},
      {{"password", "verify"}, "expected --stored-file F (or - for standard input)"},
      {{"password", "hash", "hunter2"}, "unexpected argument 'hunter2'"},
      {{"token", "verify", "a:b:c:1:2.sig"}, "unexpected argument"},
  };
  for (const auto& c : kCases) {
    const ProcessResult result = Run(c.args);
    std::string command;
    // The joined arguments label each failed expectation, so the failing case can be found in the
    // output.
    for (const std::string& arg : c.args) command += arg + " ";
    EXPECT_EQ(result.exit_status, 2) << command;
    EXPECT_EQ(result.err.rfind("brevimo: ", 0), 0u) << command << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << command << ": " << result.err;
    // No partial result may be printed before a refusal.
    EXPECT_EQ(result.out, "") << command;
  }

  // Input that is not there: a password, a token.
  for (const Args& args : {Args{"password", "hash"}, Args{"password", "verify", Sha256Hex("x")},
                           Args{"token", "verify"}}) {
    // The empty second argument gives the run an empty standard input; each of these commands
    // expects its input there and must refuse instead of working on an empty value.
    const ProcessResult result = Run(args, "");
    EXPECT_EQ(result.exit_status, 2) << args[0];
    EXPECT_NE(result.err.find("nothing on standard input"), std::string::npos) << result.err;
  }

  // A PNG that cannot be written leaves no file and prints no secret.
  const ProcessResult png =
      Run({"otp", "new", "--issuer", "I", "--account", "A", "--png", "no-such-dir/qr.png"});
  // The folder for the PNG does not exist, so the write fails; the run must still exit 2 and print
  // nothing, so the new secret never reaches standard output.
  EXPECT_EQ(png.exit_status, 2);
  EXPECT_EQ(png.out, "");
  EXPECT_EQ(png.err.rfind("brevimo: ", 0), 0u) << png.err;
  // The tool must not create the missing folder to make the write succeed.
  EXPECT_FALSE(Exists("no-such-dir"));
}

TEST_F(BrevimoToolTest, HelpAndVersion) {
  // Every command and group is listed, and -h is tried both at the top level and on hmac-sha256 as
  // the short form.
  static const Args kHelps[] = {
      {"--help"},
      {"-h"},
      {"sha256", "--help"},
      {"hmac-sha256", "-h"},
      {"password", "--help"},
      {"password", "hash", "--help"},
      {"password", "verify", "--help"},
      {"otp", "--help"},
      {"otp", "new", "--help"},
      {"otp", "import", "--help"},
      {"otp", "code", "--help"},
      {"otp", "verify", "--help"},
      {"token", "--help"},
      {"token", "new", "--help"},
      {"token", "verify", "--help"},
  };
  for (const Args& args : kHelps) {
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exit_status, 0) << args[0];
    // Help goes to standard output with status 0, unlike refusals, and each help text starts with
    // the program's usage line.
    EXPECT_EQ(result.out.rfind("usage: brevimo ", 0), 0u) << args[0] << ": " << result.out;
    EXPECT_EQ(result.err, "");
  }
  // One help text is also checked for its content: otp code's must mention --secret-file.
  EXPECT_NE(Run({"otp", "code", "--help"}).out.find("--secret-file"), std::string::npos);

  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // The output must be exactly the name, a space, the version and a newline.
  EXPECT_EQ(version.out, std::string("brevimo ") + kVersion + "\n");
}

}  // namespace
