// brevimo sha256 and hmac-sha256 with -j/--jobs: whatever the number of
// threads, the output, the messages and the exit status are those of -j1,
// which hashes one file after the other. A table of runs over large and
// small files, files that cannot be read, more files than the window of
// results waiting for their turn, lists with missing files and improper
// lines, and standard input as a file and as a list; each runs with -j1
// and with other counts, compared byte for byte, and, where the test can
// start a shell, with both streams on one file, to compare their order. A
// short digest loads no QR code library.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_test::ProcessResult;
using brevimo_tool_test::Args;
using brevimo_tool_test::Concat;
using brevimo_tool_test::kTool;
using brevimo_tool_test::RandomBytes;
using brevimo_tool_test::Sha256Hex;

struct Case {
  const char* label;
  Args args;  // after the command
  std::string stdin_text{};
};

// The counts compared with -j1: fewer threads than files, more threads than
// CPUs, more threads than files, and the default.
const std::vector<Args> kJobs = {{"-j2"}, {"--jobs", "3"}, {"--jobs=16"}, {}};

class DigestJobsTest : public brevimo_tool_test::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // Small files around the block and padding boundaries; two large ones
    // past the lanes' 128 KiB reads and the read-ahead's 256 KiB chunks.
    for (std::size_t i = 0; i < kSmall; ++i) {
      const std::size_t sizes[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 4096, 5000};
      small_.push_back(Write("s" + std::to_string(i),
                             RandomBytes(sizes[i % 12] + i / 12, static_cast<std::uint32_t>(i))));
    }
    large_ = RandomBytes((700u << 10) + 3, 100);
    Write("large", large_);
    Write("medium", RandomBytes((300u << 10) + 1, 101));
    std::error_code error;
    std::filesystem::create_directory(Path("dir"), error);
    ASSERT_FALSE(error);
    Write("key", "a key\n");

    // More entries than the window holds, with missing files and improper
    // lines among them.
    std::string many;
    for (std::size_t i = 0; i < kMany; ++i) {
      const std::string& name = small_[i % kSmall];
      if (i % 97 == 5) many += "not a line of a list\n";
      if (i % 89 == 7) many += Sha256Hex("") + "  missing" + std::to_string(i) + "\n";
      if (i % 211 == 3) many += Sha256Hex("wrong") + "  " + name + "\n";
      many += Sha256Hex(Read(name)) + "  " + name + "\n";
      if (i % 300 == 150) many += Sha256Hex(large_) + "  large\n";
    }
    Write("MANY.sums", many);
    Write("MIXED.sums", Sha256Hex(large_) + "  large\n" + Sha256Hex(Read("s1")) +
                            "  s1\nimproper\n" + Sha256Hex("") + "  missing\n" + Sha256Hex("") +
                            "  dir\n" + Sha256Hex(Read("s2")) + "  s2\n" + Sha256Hex("x") +
                            "  s3\n");
    Write("MISSING.sums", Sha256Hex("") + "  missing1\n" + Sha256Hex("") + "  missing2\n");
    Write("DASH.sums", Sha256Hex(Read("s5")) + "  s5\n" + Sha256Hex("abc") + "  -\n" +
                           Sha256Hex(large_) + "  large\n");
  }

  // Compare runs each case with -j1 and with each of kJobs.
  void Compare(const Args& command, const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const Args sequential = Concat(Concat(command, {"-j1"}), c.args);
      const ProcessResult expected = Run(sequential, c.stdin_text);
      EXPECT_NE(expected.exit_status, -1);
      const std::string expected_merged = Merged(sequential, c.stdin_text);
      for (const Args& jobs : kJobs) {
        SCOPED_TRACE(jobs.empty() ? "default" : jobs.back());
        const Args parallel = Concat(Concat(command, jobs), c.args);
        const ProcessResult got = Run(parallel, c.stdin_text);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
        EXPECT_EQ(got.exit_status, expected.exit_status);
        EXPECT_EQ(Merged(parallel, c.stdin_text), expected_merged);
      }
    }
  }

  // Merged returns what the tool writes with standard error on standard
  // output, in order; "" where the test cannot start a shell (wine).
  std::string Merged(const Args& args, const std::string& stdin_text) const {
    if (!brevimo_test::HostToolsAvailable()) return "";
    brevimo_test::ProcessOptions options;
    options.stdin_text = stdin_text;
    options.working_directory = dir().path().string();
    const Args shell = Concat({"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"},
                              brevimo_test::TargetCommand(kTool, args));
    return brevimo_test::RunProcess(shell, options).out;
  }

  static constexpr std::size_t kSmall = 40;
  static constexpr std::size_t kMany = 4000;  // more than the window of -j2 and -j3
  std::vector<std::string> small_;
  std::string large_;
};

TEST_F(DigestJobsTest, PrintsWhatOneThreadPrints) {
  Args many;
  for (std::size_t i = 0; i < kMany; ++i) many.push_back(small_[i % kSmall]);
  const std::string stdin_data = RandomBytes((600u << 10) + 9, 7);
  const std::vector<Case> cases = {
      {"small files", small_},
      {"one large file", {"large"}},
      {"large and small files mixed", {"large", "s1", "medium", "s2", "large", "s0", "medium"}},
      {"more files than the window", many},
      {"files that cannot be read among others",
       {"s1", "missing", "dir", "large", "s2", "missing2", "s3"}},
      {"only files that cannot be read", {"missing", "dir"}},
      {"standard input between files", {"s1", "-", "large", "-", "s2"}, stdin_data},
      {"a large standard input alone", {}, stdin_data},
      {"BSD style", Concat({"--tag"}, small_)},
      {"NUL-terminated, binary mode", Concat({"-z", "-b", "large", "missing"}, small_)},
  };
  Compare({"sha256"}, cases);
}

TEST_F(DigestJobsTest, ChecksWhatOneThreadChecks) {
  const std::string abc_list = Sha256Hex(Read("s1")) + "  s1\n" + Sha256Hex("abc") + "  -\n";
  const std::vector<Case> cases = {
      {"a list of more entries than the window", {"-c", "MANY.sums"}},
      {"--warn", {"-c", "-w", "MANY.sums"}},
      {"--quiet", {"-c", "--quiet", "MANY.sums"}},
      {"--status", {"-c", "--status", "MANY.sums"}},
      {"--strict", {"-c", "--strict", "MIXED.sums"}},
      {"--ignore-missing", {"-c", "--ignore-missing", "MIXED.sums"}},
      {"--ignore-missing, nothing there", {"-c", "--ignore-missing", "MISSING.sums"}},
      {"several lists, one missing, one a directory",
       {"-c", "MIXED.sums", "nosuch.sums", "MISSING.sums", "dir", "MANY.sums"}},
      {"the list on standard input", {"-c"}, abc_list},
      {"a listed - reads standard input", {"-c", "DASH.sums", "MIXED.sums", "DASH.sums"}, "abc"},
      // The listed - comes first: standard input is read for it before it
      // is read as the list.
      {"a listed -, then the list on standard input", {"-c", "DASH.sums", "-"}, abc_list},
  };
  Compare({"sha256"}, cases);
}

TEST_F(DigestJobsTest, AnOverLongListLineIsImproperlyFormatted) {
  // Longer than any name of a file that could be opened: not a line of the
  // format, whatever memory there is, and the lines after it are read.
  const std::string good = Sha256Hex(Read("s1")) + "  s1\n";
  Write("LONG.sums", good + Sha256Hex("") + "  " + std::string((1u << 20) + 1, 'n') + "\n" + good);
  const ProcessResult warned = Run({"sha256", "-j1", "-c", "--warn", "LONG.sums"});
  EXPECT_EQ(warned.out, "s1: OK\ns1: OK\n");
  EXPECT_EQ(warned.err,
            "brevimo: LONG.sums: 2: improperly formatted SHA256 checksum line\n"
            "brevimo: WARNING: 1 line is improperly formatted\n");
  EXPECT_EQ(warned.exit_status, 0);
  const std::vector<Case> cases = {
      {"--warn", {"-c", "--warn", "LONG.sums"}},
      {"--strict", {"-c", "--strict", "LONG.sums"}},
  };
  Compare({"sha256"}, cases);
}

TEST_F(DigestJobsTest, AShortDigestLoadsNoQrCodeLibrary) {
  // Started once per file, a digest loads nothing that only one-time codes
  // need: the QR code libraries come when a QR code is first drawn.
#if !defined(__linux__) || defined(BREVIMO_TEST_EMULATOR)
  GTEST_SKIP() << "the loader's report (LD_DEBUG) is glibc's, read natively on Linux";
#else
  brevimo_test::ProcessOptions options;
  options.env = {{"LD_DEBUG", std::string("libs")}};
  for (const Args& args : {Args{"sha256", "s1"}, Args{"hmac-sha256", "--key-file", "key", "s1"}}) {
    const ProcessResult result = Run(args, "", options);
    EXPECT_EQ(result.exit_status, 0) << args.front();
    ASSERT_NE(result.err.find("calling init"), std::string::npos) << "no report from the loader:\n"
                                                                  << result.err;
    EXPECT_EQ(result.err.find("libqrencode"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("libpng"), std::string::npos) << result.err;
  }
#endif
}

TEST_F(DigestJobsTest, HmacIsTheSameForAnyNumberOfThreads) {
  const ProcessResult listed = Run(Concat({"hmac-sha256", "--key-file", "key", "-j1"}, small_));
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  Write("MACS", listed.out +
                    "0000000000000000000000000000000000000000000000000000000000000000"
                    "  large\n");
  const std::vector<Case> cases = {
      {"files", Concat({"large", "missing", "-"}, small_), "message"},
      {"a list", {"-c", "MACS"}},
  };
  Compare({"hmac-sha256", "--key-file", "key"}, cases);
}

TEST_F(DigestJobsTest, JobsTakesTheGnuFormsAndRefusesBadCounts) {
  const std::string expected = Sha256Hex(large_) + "  large\n";
  for (const Args& jobs : {Args{"-j2"}, Args{"-j", "2"}, Args{"--jobs=2"}, Args{"--jobs", "2"},
                           Args{"--jo=2"}, Args{"-bj2"}, Args{"-j1024"}}) {
    const ProcessResult result = Run(Concat(Concat({"sha256"}, jobs), {"large"}));
    EXPECT_EQ(result.exit_status, 0) << jobs.back() << result.err;
    EXPECT_EQ(result.out, jobs.front() == "-bj2" ? Sha256Hex(large_) + " *large\n" : expected);
  }
  static const struct {
    Args args;
    const char* message;
  } kRefused[] = {
      {{"-j0"}, "--jobs: expected a whole number from 1 to 1024, got '0'"},
      {{"--jobs=1025"}, "--jobs: expected a whole number from 1 to 1024, got '1025'"},
      {{"-j", "-1"}, "--jobs: expected a whole number from 1 to 1024, got '-1'"},
      {{"--jobs="}, "--jobs: expected a whole number from 1 to 1024, got ''"},
      {{"-jx"}, "--jobs: expected a whole number from 1 to 1024, got 'x'"},
      {{"-j", "99999999999999999999"},
       "--jobs: expected a whole number from 1 to 1024, got '99999999999999999999'"},
      {{"-c", "-j"}, "option '--jobs' needs a value"},
  };
  for (const auto& c : kRefused) {
    const ProcessResult result = Run(Concat(Concat({"sha256"}, {"large"}), c.args));
    EXPECT_EQ(result.exit_status, 2) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "brevimo: " + std::string(c.message) + " (see 'brevimo sha256 --help')\n");
  }
}

}  // namespace
