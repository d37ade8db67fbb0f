// brevimo otp new's files, as the shared file layer writes them: a file
// named twice, the rules of shared folders, runs at once and a file size
// limit, end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using brevimo_tool_test::Args;
using brevimo_tool_test::Concat;
using brevimo_tool_test::kToolHasQr;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::ToolTest;

const Args kNew = {"otp", "new", "--issuer", "PT Brevimo", "--account", "dir@brevimo.co.id"};

class EnrolmentFilesTest : public ToolTest {};

// Two options that name one file are refused before anything is written,
// however the name is spelled.
TEST_F(EnrolmentFilesTest, OneFileNamedTwiceIsRefused) {
  if (!kToolHasQr) GTEST_SKIP() << "needs --png (a build with QR codes)";
  Write("s", "old secret\n");
  fs::create_directory(Path("sub"));
  for (const char* png : {"s", "./s", "sub/../s"}) {
    for (const Args& force : {Args{}, Args{"--force"}}) {
      SCOPED_TRACE(std::string(png) + (force.empty() ? "" : " --force"));
      const ProcessResult run =
          Run(Concat(Concat(kNew, {"--secret-file", "s", "--png", png}), force));
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.out, "");
      if (!force.empty()) {
        EXPECT_NE(run.err.find("names the same file as s"), std::string::npos) << run.err;
      }
      EXPECT_EQ(Read("s"), "old secret\n");
      EXPECT_EQ(Names(), (std::vector<std::string>{"s", "sub"}));
    }
  }
}

// In a folder like /tmp, the PNG's name holds another user's file: the run
// refuses, naming the rule, and the old secret is kept.
TEST_F(EnrolmentFilesTest, AnotherUsersFileInASharedFolderKeepsTheOldSecret) {
  if (!kToolHasQr) GTEST_SKIP() << "needs --png (a build with QR codes)";
  if (!brevimo_test::RunningAsRoot() || !brevimo_test::kHasOwnersAndModes) {
    GTEST_SKIP() << "needs root (to act as another user) on a system with file owners";
  }
  ASSERT_TRUE(brevimo_test::SetMode(dir().path().string(), 01777));
  Write("s", "old secret\n");
  const std::optional<int> planted = brevimo_test::RunAsAccount(brevimo_test::kNobody, [&] {
    return brevimo_test::WriteFile(Path("p.png"), "nobody's png") ? 0 : 1;
  });
  ASSERT_EQ(planted, 0);
  const ProcessResult run = Run(Concat(kNew, {"--secret-file", "s", "--png", "p.png", "--force"}));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("p.png: refused: another user's file in a sticky world-writable folder"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Read("s"), "old secret\n");
  EXPECT_EQ(Read("p.png"), "nobody's png");
  EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"}));
}

// Four runs with --force at once, round after round: the secret and the PNG
// at the names always belong together (the PNG is the one 'otp show' draws
// from that secret), and come from a run that exited 0; the other runs
// fail with a message, and nothing is left over.
TEST_F(EnrolmentFilesTest, ConcurrentForcedRunsLeaveAPairThatBelongsTogether) {
  if (!kToolHasQr) GTEST_SKIP() << "needs --png (a build with QR codes)";
  constexpr int kRuns = 4;
  const Args new_pair = Concat(kNew, {"--secret-file", "s", "--png", "p.png", "--force"});
  const brevimo_test::TempDir results("brevimo_results_");
  const int rounds = brevimo_test::StressRounds(8);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<brevimo_test::ForkedChild>> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(std::make_unique<brevimo_test::ForkedChild>([&, i] {
        const ProcessResult run = Run(new_pair);
        brevimo_test::WriteFile(results.File("out." + std::to_string(i)), run.out);
        brevimo_test::WriteFile(results.File("err." + std::to_string(i)), run.err);
        return run.exit_status;
      }));
      if (!runs.back()->ok()) GTEST_SKIP() << "no fork on this platform";
    }
    std::string winners;
    for (int i = 0; i < kRuns; ++i) {
      const int status = runs[static_cast<std::size_t>(i)]->Wait();
      const std::string err = brevimo_test::ReadFile(results.File("err." + std::to_string(i)));
      if (status == 0) {
        winners += brevimo_test::ReadFile(results.File("out." + std::to_string(i)));
      } else {
        EXPECT_EQ(status, 2) << err;
        EXPECT_NE(err.find("brevimo: "), std::string::npos) << "a failure says why";
      }
    }
    // The file is the enrolment record: the URI the winning run printed.
    const std::string record = Read("s");
    ASSERT_FALSE(record.empty());
    EXPECT_NE(winners.find("uri: " + record), std::string::npos)
        << "the record at the name is a successful run's";
    const ProcessResult drawn = Run({"otp", "show", "--secret-file", "s", "--png", "-"});
    EXPECT_EQ(drawn.out, Read("p.png")) << "the PNG is the secret's own";
    EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"}));
  }
}

// A run that meets the file size limit (ulimit -f) while writing the PNG
// ends by SIGXFSZ, and leaves no temporary file holding the secret.
TEST_F(EnrolmentFilesTest, AFileSizeLimitLeavesNoTemporaryFile) {
  if (!kToolHasQr) GTEST_SKIP() << "needs --png (a build with QR codes)";
  if (!brevimo_test::HostToolsAvailable() || !brevimo_test::kHasOwnersAndModes) {
    GTEST_SKIP() << "needs a POSIX shell with ulimit";
  }
  std::string command = "ulimit -f 1; exec";
  for (const std::string& word : brevimo_test::TargetCommand(
           brevimo_tool_test::kTool, Concat(kNew, {"--secret-file", "s", "--png", "p.png"}))) {
    command += " '" + word + "'";
  }
  const ProcessResult run = RunCommand({"sh", "-c", command});
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(run.out, "") << "no secret shown";
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "no temporary file left";
}

}  // namespace
