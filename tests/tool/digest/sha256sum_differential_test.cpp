// brevimo sha256 side by side with coreutils sha256sum, the reference peer:
// a table of invocations (known answers, escaped names, every checking rule,
// BSD and OpenSSL lines, --ignore-missing, --zero, standard input, errors)
// runs through both in one scratch directory, and standard output, standard
// error after the program's name, and the exit status must be the same. The
// program is also started under the name sha256sum, with standard error on
// standard output, and must then write the very same bytes in the same
// order as sha256sum. Usage errors keep the tool's status 2; where the tool
// words them as sha256sum does, the wording is compared too. The tool runs
// each case with its default number of threads, with -j1 (one file after
// the other) and with -j4, or with the counts of BREVIMO_TEST_JOBS.
//
// sha256sum runs on the build machine: the test skips visibly where it was
// not found, or cannot be started (from inside wine).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "brevimo/crypto.h"
#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

using brevimo_test::ProcessResult;
using brevimo_tool_test::JobOptions;
using brevimo_tool_test::Sha256Hex;
using Args = std::vector<std::string>;

constexpr char kTool[] = BREVIMO_TOOL_PATH;
constexpr char kSha256sum[] = SHA256SUM_PATH;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// WithPrefix replaces the program's name at the start of each line.
std::string WithPrefix(const std::string& text, const std::string& from, const std::string& to) {
  std::string result;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    if (line.compare(0, from.size(), from) == 0) line = to + line.substr(from.size());
    result += line;
    start = end;
  }
  return result;
}

enum class Kind {
  kSame,        // identical output, messages and status
  kUsage,       // both refuse; the tool with status 2 and sha256sum's reason
  kOwnWording,  // both refuse; the tool with status 2 and its own words
  kFullOutput,  // standard output is a full device: both report it, status 1
};

struct Case {
  const char* label;
  Args args;
  std::string stdin_text{};
  Kind kind = Kind::kSame;
};

// The contents of the scratch directory's files.
const std::string kFips2 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kOriginal = "original\n";

class Sha256sumDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSha256sum[0] == '\0' || !brevimo_test::HostToolsAvailable()) {
      GTEST_SKIP() << "sha256sum is not available for this build; the side-by-side comparison "
                      "is skipped";
    }
    ASSERT_TRUE(dir_.ok());
    Write("abc", "abc");
    Write("empty", "");
    Write("fips2", kFips2);
    Write("name with spaces.txt", "spaces\n");
    Write("it's", "quote\n");
    Write("back\\slash", "backslash\n");
    Write("line\nfeed", "line feed\n");
    Write("carriage\rreturn", "carriage return\n");
    Write("a) = b", "parenthesis\n");
    Write("bad", "changed\n");  // the lists hold the digest of kOriginal
    std::mt19937 random(7);
    std::string big((3u << 20) + 5, '\0');
    for (char& byte : big) byte = static_cast<char>(random() & 0xffu);
    Write("big.bin", big);
    std::error_code error;
    std::filesystem::create_directory(dir_.path() / "dir", error);
    ASSERT_FALSE(error);

    // The program under the name sha256sum: a copy, as on Windows.
    std::filesystem::path tool(kTool);
    copy_ = dir_.path().parent_path() / (dir_.path().filename().string() + "_bin");
    std::filesystem::create_directory(copy_, error);
    copy_ /= "sha256sum" + tool.extension().string();
    std::filesystem::copy_file(tool, copy_, error);
    ASSERT_FALSE(error) << error.message();
    WriteLists();
  }

  void TearDown() override {
    std::error_code ignored;
    if (!copy_.empty()) std::filesystem::remove_all(copy_.parent_path(), ignored);
  }

  std::string H(const std::string& name) const {
    return Sha256Hex(name == "bad" ? kOriginal : brevimo_test::ReadFile(dir_.path() / name));
  }

  void Write(const std::string& name, const std::string& contents) const {
    ASSERT_TRUE(brevimo_test::WriteFile(dir_.path() / name, contents)) << name;
  }

  void WriteLists() const {
    const std::string abc = H("abc");
    const std::string empty = H("empty");
    Write("GNU.sums", abc + "  abc\n" + empty + " *empty\n" + H("fips2") + "  fips2\n" +
                          H("name with spaces.txt") + "  name with spaces.txt\n" + H("big.bin") +
                          " *big.bin\n");
    Write("BSD.sums", "SHA256 (abc) = " + abc + "\nSHA256 (name with spaces.txt) = " +
                          H("name with spaces.txt") + "\nSHA256 (empty) = " + empty + "\n");
    Write("OpenSSL.sums", "SHA256(abc)= " + abc + "\nSHA256(fips2)= " + H("fips2") + "\n");
    Write("ONE.sums", abc + " abc\n" + empty + " empty\n" + H("name with spaces.txt") +
                          " name with spaces.txt\n" + abc + " *abc\n");
    Write("CRLF.sums", Upper(abc) + "  abc\r\n" + Upper(empty).substr(0, 32) + empty.substr(32) +
                           "  empty\r\n\r\n");
    Write("COMMENTS.sums",
          "# made by hand\n\n" + abc + "  abc\n#" + abc + "  bad\n\n" + empty + "  empty\n");
    Write("MIXED.sums", abc + "  abc\n" +                                       // 1 GNU
                            abc + " abc\n" +                                    // 2 one blank
                            abc + "\tabc\n" +                                   // 3 tab
                            "SHA256 (abc) = " + abc + "\n" +                    // 4 BSD
                            "MD5 (abc) = 900150983cd24fb0d6963f7d28e17f72\n" +  // 5 MD5
                            "SHA1 (abc) = a9993e364706816aba3e25717850c26c9cd0d89d\n" +
                            "-----BEGIN PGP SIGNED MESSAGE-----\n" +  // 7 GPG
                            "  # indented comment\n" +                // 8
                            empty + "  empty\n");                     // 9 GNU
    Write("FAILS.sums", H("bad") + "  bad\n" + abc + "  abc\n" + abc + "  missing.txt\n" + abc +
                            "  dir\n" + empty + "  empty\n");
    Write("MISSING.sums", abc + "  missing1\n" + abc + "  missing2\n");
    Write("BADONLY.sums", H("bad") + "  bad\n" + abc + "  missing\n");
    Write("EMPTY.sums", "");
    Write("JUNK.sums", "hello\nworld\n");
    Write("DASH.sums", abc + "  -\n");
    Write("ESCAPED.sums", "\\" + H("back\\slash") + "  back\\\\slash\n" + H("back\\slash") +
                              "  back\\slash\n\\" + H("line\nfeed") + "  line\\nfeed\n\\" +
                              H("carriage\rreturn") + "  carriage\\rreturn\n" +
                              "\\SHA256 (line\\nfeed) = " + H("line\nfeed") + "\n");
    Write("BADESCAPE.sums", "\\" + abc + "  a\\tb\n\\" + abc + "  abc\\\n" + abc + "  abc\n");
    Write("NUL.sums", abc + "  abc" + std::string(1, '\0') + "junk\n" + std::string(1, '\0') +
                          "\n" + empty + "  empty\n");
    Write("SPACES.sums", "  " + abc + "  abc\n\t" + empty + "  empty\n" + abc + "  abc  \n" +
                             H("name with spaces.txt") + "  name with spaces.txt\n");
    Write("TAGNAMES.sums", "SHA256 (a) = b) = " + H("a) = b") + "\nSHA256 () = " + abc +
                               "\nSHA256 ((abc) = " + abc + "\nSHA256 (abc)  =  " + abc + "\n");
    Write("WRONGLEN.sums", abc.substr(1) + "  abc\n" + abc + "0  abc\n" + "SHA256 (abc) = " + abc +
                               " \nSHA256  (abc) = " + abc + "\nsha256 (abc) = " + abc +
                               "\nSHA256 (abc) = " + abc + "\n");
    Write("MISSINGNAMES.sums", abc + "  no such 'file'\n\\" + abc + "  new\\nline\n" + abc +
                                   "  \xff\xfe\n" + abc + "  caf\xc3\xa9\n" + abc +
                                   "  tab\there\n" + abc + "  $HOME\n");
    Write("NOEOL.sums", abc + "  abc");
  }

  ProcessResult Run(const Args& argv, const std::string& stdin_text, bool merged,
                    const std::string& stdout_path = "") const {
    brevimo_test::ProcessOptions options;
    options.stdin_text = stdin_text;
    options.working_directory = dir_.path().string();
    options.stdout_path = stdout_path;
    // Messages untranslated, names quoted as on a UTF-8 system.
    options.env = {{"LC_ALL", std::string("C.UTF-8")}, {"LANGUAGE", std::nullopt}};
    if (!merged) return brevimo_test::RunProcess(argv, options);
    Args shell = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return brevimo_test::RunProcess(shell, options);
  }

  // RunPeer runs sha256sum. It names itself in messages as it was started,
  // here by its path: the messages are given back with the plain name.
  ProcessResult RunPeer(const Args& args, const std::string& stdin_text, bool merged,
                        const std::string& stdout_path = "") const {
    Args argv = {kSha256sum};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result = Run(argv, stdin_text, merged, stdout_path);
    const std::string path_prefix = std::string(kSha256sum) + ": ";
    result.out = WithPrefix(result.out, path_prefix, "sha256sum: ");
    result.err = WithPrefix(result.err, path_prefix, "sha256sum: ");
    return result;
  }
  // Tool and Copy run the tool with the options |jobs| before |args|.
  Args Tool(const Args& jobs, const Args& args) const {
    Args argv = {"sha256"};
    argv.insert(argv.end(), jobs.begin(), jobs.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return brevimo_test::TargetCommand(kTool, argv);
  }
  Args Copy(const Args& jobs, const Args& args) const {
    Args argv = jobs;
    argv.insert(argv.end(), args.begin(), args.end());
    return brevimo_test::TargetCommand(copy_.string(), argv);
  }

  void Compare(const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      for (const Args& jobs : JobOptions({Args{}, Args{"-j1"}, Args{"-j4"}})) {
        SCOPED_TRACE(jobs.empty() ? "default jobs" : jobs.front());
        Compare(c, jobs);
      }
    }
  }

  // Compare runs case |c| through sha256sum and through the tool with the
  // options |jobs|.
  void Compare(const Case& c, const Args& jobs) const {
    if (c.kind == Kind::kFullOutput) {
      const std::optional<std::string> full = brevimo_test::FullDevicePath();
      if (!full) return;
      const ProcessResult theirs = RunPeer(c.args, c.stdin_text, false, *full);
      const ProcessResult ours = Run(Tool(jobs, c.args), c.stdin_text, false, *full);
      EXPECT_EQ(ours.exit_status, theirs.exit_status);
      EXPECT_EQ(ours.err, WithPrefix(theirs.err, "sha256sum: ", "brevimo: "));
      return;
    }

    const ProcessResult theirs = RunPeer(c.args, c.stdin_text, false);
    const ProcessResult ours = Run(Tool(jobs, c.args), c.stdin_text, false);
    if (c.kind == Kind::kSame) {
      EXPECT_EQ(ours.out, theirs.out);
      EXPECT_EQ(ours.err, WithPrefix(theirs.err, "sha256sum: ", "brevimo: "));
      EXPECT_EQ(ours.exit_status, theirs.exit_status);
      // Under sha256sum's name, both streams on one file: the same bytes
      // in the same order.
      const ProcessResult theirs_merged = RunPeer(c.args, c.stdin_text, true);
      const ProcessResult ours_merged = Run(Copy(jobs, c.args), c.stdin_text, true);
      EXPECT_EQ(ours_merged.out, theirs_merged.out);
      EXPECT_EQ(ours_merged.exit_status, theirs_merged.exit_status);
      return;
    }

    // A usage error: nothing done, status 1 there and 2 here.
    EXPECT_EQ(theirs.exit_status, 1) << theirs.err;
    EXPECT_EQ(theirs.out, "");
    EXPECT_EQ(ours.exit_status, 2) << ours.err;
    EXPECT_EQ(ours.out, "");
    EXPECT_EQ(ours.err.rfind("brevimo: ", 0), 0u) << ours.err;
    if (c.kind == Kind::kUsage) {
      const std::string reason =
          theirs.err.substr(0, theirs.err.find('\n')).substr(std::string("sha256sum: ").size());
      EXPECT_EQ(ours.err, "brevimo: " + reason + " (see 'brevimo sha256 --help')\n");
      const ProcessResult copy = Run(Copy(jobs, c.args), c.stdin_text, false);
      EXPECT_EQ(copy.err, "sha256sum: " + reason + " (see 'sha256sum --help')\n");
    }
  }

  brevimo_test::TempDir dir_;
  std::filesystem::path copy_;
};

TEST_F(Sha256sumDifferentialTest, PrintsDigests) {
  const std::vector<Case> cases = {
      // Known answers: FIPS 180-2, Appendix B.1 and B.2, and the empty message.
      {"one file", {"abc"}},
      {"several files", {"abc", "empty", "fips2"}},
      {"across the 1 MiB reads", {"big.bin", "abc"}},
      {"large and small files mixed", {"abc", "big.bin", "empty", "big.bin", "fips2", "big.bin"}},
      {"binary mode", {"-b", "abc", "empty"}},
      {"BSD style", {"--tag", "abc", "empty"}},
      {"NUL-terminated", {"-z", "abc", "name with spaces.txt"}},
      {"BSD style, NUL-terminated", {"--tag", "-z", "abc"}},
      {"standard input", {}, "abc"},
      {"standard input as -", {"-"}, "abc"},
      {"standard input twice", {"-", "-"}, "abc"},
      {"standard input between files", {"abc", "-", "empty"}, kFips2},
      // Names sha256sum escapes, and names it does not.
      {"escaped names", {"back\\slash", "line\nfeed", "carriage\rreturn"}},
      {"escaped names, BSD style", {"--tag", "back\\slash", "line\nfeed"}},
      {"escaped name, binary mode", {"-b", "back\\slash"}},
      {"no escaping with --zero", {"-z", "back\\slash", "line\nfeed"}},
      {"names left as they are", {"name with spaces.txt", "it's", "a) = b"}},
      // Files that cannot be read: reported, the others still hashed.
      {"a missing file among others", {"abc", "nosuch", "empty"}},
      {"a directory", {"dir", "abc"}},
      {"names quoted in messages",
       {"no such dir/x", "it's gone", "new\nline", "\xff", "caf\xc3\xa9 x", "$HOME", "~user"}},
      // Options as GNU programs take them.
      {"--tag after --text", {"-t", "--tag", "abc"}},
      {"the last of -b and -t counts", {"-b", "-t", "abc"}},
      {"the last of -t and -b counts", {"-t", "-b", "abc"}},
      {"a repeated option", {"--binary", "--text", "--binary", "abc"}},
      {"an abbreviated option", {"--ta", "abc"}},
      {"an option after a file", {"abc", "-b"}},
      {"-- ends the options", {"--", "-b"}},
      {"bundled flags", {"-bz", "abc"}},
      {"a full disk", {"abc"}, "", Kind::kFullOutput},
  };
  Compare(cases);
}

TEST_F(Sha256sumDifferentialTest, ChecksLists) {
  const std::string abc = H("abc");
  const std::string gnu = brevimo_test::ReadFile(dir_.path() / "GNU.sums");
  const std::vector<Case> cases = {
      // The formats.
      {"GNU lines", {"-c", "GNU.sums"}},
      {"BSD lines", {"-c", "BSD.sums"}},
      {"OpenSSL lines", {"-c", "OpenSSL.sums"}},
      {"one blank between digest and name", {"-c", "ONE.sums"}},
      {"upper-case digests and CRLF line ends", {"-c", "CRLF.sums"}},
      {"comments and empty lines", {"-c", "COMMENTS.sums"}},
      {"no line end at the end", {"-c", "NOEOL.sums"}},
      {"leading blanks, trailing blanks in a name", {"-c", "SPACES.sums"}},
      {"BSD names with parentheses and nothing", {"-c", "TAGNAMES.sums"}},
      {"digests of the wrong length, other algorithms", {"-c", "-w", "WRONGLEN.sums"}},
      {"escaped names", {"-c", "ESCAPED.sums"}},
      {"bad escapes", {"-c", "-w", "BADESCAPE.sums"}},
      {"a NUL byte in a name", {"-c", "-w", "NUL.sums"}},
      {"odd names quoted in messages", {"-c", "MISSINGNAMES.sums"}},
      // Improperly formatted lines: skipped and counted.
      {"improper lines among good ones", {"-c", "MIXED.sums"}},
      {"--warn names each", {"-c", "-w", "MIXED.sums"}},
      {"--strict fails on them", {"-c", "--strict", "MIXED.sums"}},
      {"--quiet", {"-c", "--quiet", "MIXED.sums"}},
      {"--status", {"-c", "--status", "MIXED.sums"}},
      {"--warn after --status", {"-c", "--status", "-w", "MIXED.sums"}},
      {"--status after --warn", {"-c", "-w", "--status", "MIXED.sums"}},
      {"--quiet after --status", {"-c", "--status", "--quiet", "MIXED.sums"}},
      {"no properly formatted line", {"-c", "JUNK.sums"}},
      {"no properly formatted line, --warn", {"-c", "-w", "JUNK.sums"}},
      {"no properly formatted line, --status", {"-c", "--status", "JUNK.sums"}},
      {"an empty list", {"-c", "EMPTY.sums"}},
      // Failures.
      {"a mismatch, a missing file, a directory", {"-c", "FAILS.sums"}},
      {"failures, --quiet", {"-c", "--quiet", "FAILS.sums"}},
      {"failures, --status", {"-c", "--status", "FAILS.sums"}},
      {"failures, --ignore-missing", {"-c", "--ignore-missing", "FAILS.sums"}},
      {"only missing files, --ignore-missing", {"-c", "--ignore-missing", "MISSING.sums"}},
      {"only missing files, --ignore-missing --status",
       {"-c", "--ignore-missing", "--status", "MISSING.sums"}},
      {"nothing matched, --ignore-missing", {"-c", "--ignore-missing", "BADONLY.sums"}},
      // Several lists, each checked.
      {"several lists", {"-c", "GNU.sums", "BSD.sums", "CRLF.sums"}},
      {"a list that does not exist among others", {"-c", "nosuch.sums", "GNU.sums"}},
      {"a failing list among others", {"-c", "BSD.sums", "FAILS.sums", "OpenSSL.sums"}},
      {"a list that is a directory", {"-c", "dir", "BSD.sums"}},
      // Standard input.
      {"the list on standard input", {"-c"}, gnu},
      {"the list on standard input as -", {"-c", "-"}, gnu},
      {"the list on standard input twice", {"-c", "-", "-"}, gnu},
      {"a listed - when the list is standard input", {"-c"}, abc + "  -\n"},
      {"a listed - among others, list on standard input",
       {"-c", "-w"},
       H("empty") + "  -\n" + abc + "  abc\n"},
      {"a listed - reads standard input", {"-c", "DASH.sums"}, "abc"},
      {"a listed - read twice", {"-c", "DASH.sums", "DASH.sums"}, "abc"},
      // Options as GNU programs take them.
      {"bundled flags", {"-cw", "MIXED.sums"}},
      {"an abbreviated option", {"--che", "MIXED.sums"}},
      {"a repeated option", {"-c", "--warn", "--warn", "MIXED.sums"}},
      {"an option after a list", {"MIXED.sums", "-c"}},
  };
  Compare(cases);
}

TEST_F(Sha256sumDifferentialTest, RefusesWhatSha256sumRefuses) {
  const std::vector<Case> cases = {
      {"--tag with --text", {"--tag", "-t", "abc"}, "", Kind::kUsage},
      {"--tag, --text, --binary", {"--tag", "-b", "-t", "abc"}, "", Kind::kUsage},
      {"--tag with --check", {"-c", "--tag", "GNU.sums"}, "", Kind::kUsage},
      {"--zero with --check", {"-c", "-z", "GNU.sums"}, "", Kind::kUsage},
      {"--binary with --check", {"-c", "-b", "GNU.sums"}, "", Kind::kUsage},
      {"--text with --check", {"-c", "--text", "GNU.sums"}, "", Kind::kUsage},
      {"--quiet without --check", {"--quiet", "abc"}, "", Kind::kUsage},
      {"--status without --check", {"--status", "abc"}, "", Kind::kUsage},
      {"--strict without --check", {"--strict", "abc"}, "", Kind::kUsage},
      {"--warn without --check", {"-w", "abc"}, "", Kind::kUsage},
      {"--ignore-missing without --check", {"--ignore-missing", "abc"}, "", Kind::kUsage},
      {"the first of several", {"--warn", "--quiet", "--status", "abc"}, "", Kind::kUsage},
      {"an ambiguous abbreviation", {"--s", "abc"}, "", Kind::kUsage},
      {"another ambiguous abbreviation", {"--t", "abc"}, "", Kind::kUsage},
      {"an unknown option", {"--bogus", "abc"}, "", Kind::kOwnWording},
      {"an unknown letter", {"-cx", "GNU.sums"}, "", Kind::kOwnWording},
      {"a value for a flag", {"--check=yes", "GNU.sums"}, "", Kind::kOwnWording},
  };
  Compare(cases);
}

}  // namespace
