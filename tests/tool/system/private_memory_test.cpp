// The tool's memory kept from other processes while it holds a secret:
// the switch itself, and the program seen from outside while it waits for
// a secret, beside a command that holds none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "tool/system/private_memory.h"

namespace {

TEST(PrivateMemoryTest, TheSwitchMakesTheProcessNonDumpable) {
  if (!brevimo_tool::CanKeepMemoryPrivate()) {
    GTEST_SKIP() << "this platform has no switch a program sets on itself";
  }
  const std::optional<int> result = brevimo_test::RunInChildProcess([] {
    if (brevimo_tool::MemoryIsPrivate()) return 1;
    brevimo_tool::KeepMemoryPrivate();
    brevimo_tool::KeepMemoryPrivate();  // harmless again
    return brevimo_tool::MemoryIsPrivate() ? 0 : 2;
  });
  if (!result) GTEST_SKIP() << "no child processes here";
  EXPECT_EQ(*result, 0) << "1: private before the switch; 2: not private after it";
}

// Seen from another process of the same user: the files of a non-dumpable
// process in /proc belong to root, so no one else may read its memory.
TEST(PrivateMemoryTest, TheToolWaitsForItsSecretInAPrivateProcess) {
  if (!brevimo_tool::CanKeepMemoryPrivate()) {
    GTEST_SKIP() << "this platform has no switch a program sets on itself";
  }
  if (!brevimo_test::HostToolsAvailable() ||
      brevimo_test::TargetCommand(BREVIMO_TOOL_PATH).size() > 1) {
    GTEST_SKIP() << "under an emulator the process seen is the emulator's";
  }
  brevimo_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  brevimo_test::ProcessOptions options;
  options.working_directory = dir.path().string();
  if (brevimo_test::RunningAsRoot()) {
    // Root's own processes belong to root either way: run as another user.
    ASSERT_TRUE(brevimo_test::SetOwner(dir.path().string(), brevimo_test::kNobody));
    options.run_as = brevimo_test::kNobody;
  }
  // Each command waits to open the FIFO; the owner of its /proc files is
  // read meanwhile (until it is the one expected, for five seconds at
  // most), then the FIFO is fed.
  const std::string script = R"sh(
tool=$1
mkfifo secret.fifo || exit 90
owner() {
  want=$1
  shift
  "$@" >/dev/null 2>&1 &
  pid=$!
  tries=0
  while :; do
    found=$(stat -c %u "/proc/$pid/environ" 2>/dev/null)
    [ "$found" = "$want" ] || [ $tries -ge 100 ] && break
    tries=$((tries + 1))
    sleep 0.05
  done
  echo "$found"
  echo JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP > secret.fifo
  wait $pid
}
user=$(id -u)
echo "user $user"
echo "otp $(owner 0 "$tool" otp code --secret-file secret.fifo)"
echo "sha256 $(owner "$user" "$tool" sha256 secret.fifo)"
)sh";
  const brevimo_test::ProcessResult run =
      brevimo_test::RunProcess({"sh", "-c", script, "sh", BREVIMO_TOOL_PATH}, options);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string user = run.out.substr(5, run.out.find('\n') - 5);
  ASSERT_NE(user, "0") << run.out;
  EXPECT_NE(run.out.find("\notp 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nsha256 " + user + "\n"), std::string::npos)
      << "a command that holds no secret stays as it was: " << run.out;
}

}  // namespace
