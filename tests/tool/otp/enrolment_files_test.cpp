// brevimo otp new's files, as the shared file layer writes them: a file
// named twice, and the rules of shared folders, end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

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

}  // namespace
