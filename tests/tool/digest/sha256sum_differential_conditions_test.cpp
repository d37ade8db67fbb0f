// brevimo sha256 beside coreutils sha256sum under conditions a shell sets
// up: standard input or output closed, a low limit on open files, pipes
// and FIFOs among the files, files made or written by whoever feeds a pipe
// or a FIFO named before them, a low limit on address space. Each case runs
// through sha256sum and through the tool with -j1, -j2 and -j16; standard
// output, standard error (after the program's name) and the exit status
// must be the same. Commands other than the digests that read standard
// input fail on a closed one with sha256sum's reason.
//
// The cases need a POSIX shell (skipped visibly under wine); those that
// compare need sha256sum (skipped visibly where it was not found).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

constexpr char kSha256sum[] = SHA256SUM_PATH;
const std::vector<Args> kJobs = {{"-j1"}, {"-j2"}, {"-j16"}};

// Under a sanitizer the program maps far more address space than any
// small limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// Under an emulator, limits set for the program bind the emulator.
#if defined(BREVIMO_TEST_EMULATOR)
constexpr bool kUnderEmulator = true;
#else
constexpr bool kUnderEmulator = false;
#endif

const std::string kEmptyDigest = Sha256Hex("");

// Case is a command line run by a shell script that sets its conditions
// up and ends with exec "$@".
struct Case {
  const char* label;
  const char* script;
  Args args;  // after the command name and -j
};

class Sha256sumConditionsTest : public brevimo_tool_test::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    if (!brevimo_test::HostToolsAvailable()) {
      GTEST_SKIP() << "no POSIX shell here to close streams or set limits; skipped";
    }
    small_ = "small\n";
    big_ = RandomBytes((3u << 20) + 5, 29);
    Write("small", small_);
    Write("big", big_);
    Write("DASH.sums", kEmptyDigest + "  -\n");
    Write("GOOD.sums", Sha256Hex(small_) + "  small\n" + Sha256Hex(big_) + "  big\n");
    Write("STDIN.sums", Sha256Hex("hello") + "  -\n" + kEmptyDigest + "  /dev/stdin\n" +
                            Sha256Hex(small_) + "  small\n");
    Write("FIFO.sums", Sha256Hex(small_) + "  small\n" + Sha256Hex("data") + "  fifo\n" +
                           Sha256Hex(big_) + "  big\n");
  }

  // Sh runs |script| with "$@" set to |argv|, in the scratch directory.
  ProcessResult Sh(const std::string& script, const Args& argv,
                   const std::string& stdin_text = "") const {
    brevimo_test::ProcessOptions options;
    options.stdin_text = stdin_text;
    options.working_directory = dir().path().string();
    // Messages untranslated, names quoted as on a UTF-8 system.
    options.env = {{"LC_ALL", std::string("C.UTF-8")},
                   {"LANGUAGE", std::nullopt},
                   {"BREVIMO_SESSION_SIGNING_KEY", std::nullopt}};
    return brevimo_test::RunProcess(Concat({"/bin/sh", "-c", script, "sh"}, argv), options);
  }

  // Compare runs each case through sha256sum and through the tool with
  // each of kJobs.
  void Compare(const std::vector<Case>& cases, const std::string& stdin_text = "",
               int tool_runs = 1) const {
    if (kSha256sum[0] == '\0') {
      GTEST_SKIP() << "sha256sum is not available for this build; the comparison is skipped";
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const ProcessResult theirs = Sh(c.script, Concat({kSha256sum}, c.args), stdin_text);
      ASSERT_NE(theirs.exit_status, -1) << theirs.err;
      const std::string their_err =
          Renamed(theirs.err, std::string(kSha256sum) + ": ", "brevimo: ");
      for (const Args& jobs : kJobs) {
        SCOPED_TRACE(jobs.front());
        for (int run = 0; run < tool_runs; ++run) {
          const ProcessResult ours =
              Sh(c.script,
                 brevimo_test::TargetCommand(kTool, Concat(Concat({"sha256"}, jobs), c.args)),
                 stdin_text);
          EXPECT_EQ(ours.out, theirs.out);
          EXPECT_EQ(ours.err, their_err);
          EXPECT_EQ(ours.exit_status, theirs.exit_status);
        }
      }
    }
  }

  // Renamed replaces |from| by |to| at the start of each line.
  static std::string Renamed(const std::string& text, const std::string& from,
                             const std::string& to) {
    std::string result;
    for (const std::string& line : brevimo_tool_test::Lines(text)) {
      result += line.compare(0, from.size(), from) == 0 ? to + line.substr(from.size()) : line;
      result += '\n';
    }
    if (!text.empty() && text.back() != '\n') result.pop_back();
    return result;
  }

  std::string small_;
  std::string big_;
};

TEST_F(Sha256sumConditionsTest, ClosedStandardInputFailsAsSha256sumFails) {
  // The files opened first must not take descriptor 0 and be read as "-".
  constexpr char kClosed[] = "exec \"$@\" <&-";
  const std::vector<Case> cases = {
      {"- before files", kClosed, {"-", "big", "small"}},
      {"- after files", kClosed, {"big", "small", "-"}},
      {"no file: standard input", kClosed, {}},
      {"standard input not named", kClosed, {"big", "small"}},
      {"a listed - with the empty digest", kClosed, {"-c", "DASH.sums"}},
      {"the list on standard input", kClosed, {"-c"}},
      {"a list, then the list on standard input", kClosed, {"-c", "GOOD.sums", "-"}},
  };
  Compare(cases);
}

TEST_F(Sha256sumConditionsTest, ClosedStandardOutputFailsAsSha256sumFails) {
  constexpr char kClosed[] = "exec \"$@\" >&-";
  Args many;
  for (int i = 0; i < 300; ++i) many.push_back(i % 2 == 0 ? "small" : "big");
  const std::vector<Case> cases = {
      {"a few lines", kClosed, {"big", "small"}},
      {"more lines than the output buffer holds", kClosed, many},
      {"nothing written", kClosed, {"missing"}},
      {"checking", kClosed, {"-c", "GOOD.sums"}},
  };
  Compare(cases);
}

TEST_F(Sha256sumConditionsTest, LowLimitOnOpenFiles) {
  constexpr char kLimited[] = "ulimit -n 16 || exit 125; exec \"$@\"";
  // A file that fits in one read is closed at once; a hundred larger ones
  // stay open while they are read, several at a time on each worker.
  Args files;
  std::string list;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::size_t size = i % 10 == 0 ? (200u << 10) : static_cast<std::size_t>(i % 300);
    const std::string contents = RandomBytes(size, static_cast<std::uint32_t>(i));
    Write(name, contents);
    files.push_back(name);
    list += Sha256Hex(contents) + "  " + name + "\n";
    if (i == 500) {
      files.push_back("missing");
      list += kEmptyDigest + "  missing\n";
    }
  }
  Write("MANY.sums", list);
  // Four descriptors: the standard streams and the list leave none for a
  // file, and every line fails; five leave one. Any other descriptor the
  // test leaves open is closed first.
  constexpr char kFour[] =
      "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 4 || exit 125; exec \"$@\"";
  constexpr char kFive[] =
      "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 5 || exit 125; exec \"$@\"";
  std::vector<Case> cases = {
      {"1000 files", kLimited, files},
      {"a list of 1000 files", kLimited, {"-c", "MANY.sums"}},
      {"standard input among them", kLimited, Concat({"big", "-"}, files)},
  };
  // A sanitizer's runtime needs descriptors of its own (a pipe, to check
  // memory before it reports): with none left it reports what is not there.
  if (!kUnderSanitizer) {
    cases.push_back({"a list of 1000 files, no descriptor left", kFour, {"-c", "MANY.sums"}});
    cases.push_back({"a list of 1000 files, one descriptor left", kFive, {"-c", "MANY.sums"}});
    cases.push_back({"two lists, one descriptor left", kFive, {"-c", "MANY.sums", "GOOD.sums"}});
  }
  Compare(cases);
}

TEST_F(Sha256sumConditionsTest, PipesAreReadInOrder) {
  // /dev/stdin is the pipe itself: whichever is read first gets "hello".
  constexpr char kPiped[] = "printf hello | exec \"$@\"";
  const std::vector<Case> cases = {
      {"- then /dev/stdin", kPiped, {"-", "/dev/stdin"}},
      {"/dev/stdin then -", kPiped, {"/dev/stdin", "-"}},
      {"among files", kPiped, {"small", "/dev/stdin", "big", "-", "small"}},
      {"checking", kPiped, {"-c", "STDIN.sums"}},
  };
  Compare(cases);
}

TEST_F(Sha256sumConditionsTest, FifosAreReadInOrder) {
  if (!brevimo_test::MakeFifo(dir().File("probe"))) GTEST_SKIP() << "no FIFOs here; skipped";
  // The writer opens the FIFO once it is opened for reading, and only once.
  const char* fifo_data =
      "rm -f fifo; mkfifo fifo || exit 125; (printf data > fifo &); exec \"$@\"";
  const char* fifo_list =
      "rm -f fifo; mkfifo fifo || exit 125; (cat GOOD.sums > fifo &); exec \"$@\"";
  const std::vector<Case> cases = {
      {"a FIFO among files", fifo_data, {"small", "fifo", "big", "small"}},
      {"a FIFO first", fifo_data, {"fifo", "big"}},
      {"a listed FIFO", fifo_data, {"-c", "FIFO.sums"}},
      {"a list that is a FIFO, after another list", fifo_list, {"-c", "GOOD.sums", "fifo"}},
  };
  Compare(cases);
}

TEST_F(Sha256sumConditionsTest, NothingIsLookedAtBeforeTheStreamsBeforeItAreRead) {
  // Whoever feeds standard input or a FIFO writes, makes or changes the
  // files named after it before the end of what it writes: a name is looked
  // at only once every stream before it has been read to its end, as
  // sha256sum looks at it. The pause makes a run that looks too early see
  // the file partly written, or not yet there.
  if (!brevimo_test::MakeFifo(dir().File("probe"))) GTEST_SKIP() << "no FIFOs here; skipped";
  Write("LATER.sums", Sha256Hex("hello\n") + "  -\n" + Sha256Hex("later\n") + "  out\n");
  const char* teed =
      "rm -f copy; (head -c 1000000 big; sleep 0.3; tail -c +1000001 big) | tee copy | "
      "exec \"$@\"";
  const char* later =
      "rm -f out; { printf 'hello\\n'; sleep 0.3; printf 'later\\n' > out; } | "
      "exec \"$@\"";
  const char* fifo_then_file =
      "rm -f fifo out; mkfifo fifo || exit 125; "
      "( exec > fifo; printf data; sleep 0.3; printf 'later\\n' > out ) & exec \"$@\"";
  const char* list_then_list =
      "rm -f late.sums; { cat GOOD.sums; sleep 0.3; cp GOOD.sums late.sums; } | "
      "exec \"$@\"";
  const std::vector<Case> cases = {
      {"a file written through tee after -", teed, {"-", "copy"}},
      {"a file made after standard input's end", later, {"-", "out"}},
      {"the same after /dev/stdin", later, {"/dev/stdin", "out"}},
      {"a listed file made after a listed -", later, {"-c", "LATER.sums"}},
      {"a file made before a FIFO's end", fifo_then_file, {"fifo", "out"}},
      {"a list made after the list on standard input", list_then_list, {"-c", "-", "late.sums"}},
  };
  Compare(cases);
}

TEST_F(Sha256sumConditionsTest, ResultsBeforeAFifoAreWrittenBeforeItIsOpened) {
  if (!brevimo_test::MakeFifo(dir().File("probe"))) GTEST_SKIP() << "no FIFOs here; skipped";
  // The reader of the output writes into the FIFO only once it has the two
  // lines before it. Should the tool hold them back, the script gives up
  // waiting after a minute (so that the test ends) and says how many lines
  // it had seen.
  constexpr char kScript[] = R"sh(rm -f fifo out; mkfifo fifo && : > out || exit 125
"$@" > out &
tool=$!
i=0
while [ $(($(wc -l < out))) -lt 2 ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
echo "lines before the FIFO: $(($(wc -l < out)))"
printf data > fifo
wait $tool
echo "status: $?"
cat out)sh";
  const std::string expected = "lines before the FIFO: 2\nstatus: 0\n" + Sha256Hex(small_) +
                               "  small\n" + Sha256Hex(big_) + "  big\n" + Sha256Hex("data") +
                               "  fifo\n" + Sha256Hex(small_) + "  small\n";
  for (const Args& jobs : kJobs) {
    SCOPED_TRACE(jobs.front());
    const ProcessResult result = Sh(
        kScript, brevimo_test::TargetCommand(
                     kTool, Concat(Concat({"sha256"}, jobs), {"small", "big", "fifo", "small"})));
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(Sha256sumConditionsTest, LowLimitOnAddressSpace) {
  if (kUnderSanitizer) GTEST_SKIP() << "a sanitizer needs more address space than the limit";
  if (kUnderEmulator) GTEST_SKIP() << "the limit would bind the emulator; skipped";
  Write("large", RandomBytes(std::size_t{24} << 20, 31));
  // Workers start as files come, so where memory runs short differs from
  // run to run: each count runs several times. Under the lower limits there
  // is room for one job's buffers and little more: what one job completes,
  // any number completes.
  for (const char* limit : {"20000", "10000", "8000"}) {
    SCOPED_TRACE(std::string("ulimit -v ") + limit);
    const std::string script = std::string("ulimit -v ") + limit + " || exit 125; exec \"$@\"";
    Compare({{"a large file among small ones",
              script.c_str(),
              {"small", "large", "big", "small", "-", "small"}}},
            "standard input", 4);
    Compare({{"checking", script.c_str(), {"-c", "GOOD.sums", "FIFO.sums"}}});
  }
}

TEST_F(Sha256sumConditionsTest, OtherCommandsFailOnAClosedStandardInput) {
  Write("key", "a signing key of the tool's own tests, 32 bytes or more\n");
  Write("stored", "$pbkdf2-sha256$1000$00$" + std::string(64, 'a') + "\n");
  static const struct {
    Args args;
    const char* message;
  } kCases[] = {
      {{"password", "hash"}, "no password: standard input: Bad file descriptor"},
      {{"password", "verify", "--stored-file", "stored"},
       "no password: standard input: Bad file descriptor"},
      {{"token", "verify", "--key-file", "key"}, "no token: standard input: Bad file descriptor"},
      {{"otp", "import", "--secret-file", "new.secret"},
       "no URI: standard input: Bad file descriptor"},
      {{"hmac-sha256", "--key-file", "-", "small"}, "-: Bad file descriptor"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Sh("exec \"$@\" <&-", brevimo_test::TargetCommand(kTool, c.args));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "brevimo: " + std::string(c.message) + "\n");
  }
  EXPECT_FALSE(Exists("new.secret"));
}

}  // namespace
