// What the end-to-end tests of the brevimo tool's commands share: the built
// program run as a child process (under the target's emulator in a cross
// build) in a scratch directory of its own, its reference peers, and the
// files it leaves there.
#ifndef BREVIMO_TESTS_TOOL_TOOL_TEST_SUPPORT_H_
#define BREVIMO_TESTS_TOOL_TOOL_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "brevimo/crypto.h"
#include "brevimo/otp.h"
#include "support/test_support.h"

namespace brevimo_tool_test {

using brevimo_test::ProcessResult;
using Args = std::vector<std::string>;

inline constexpr char kTool[] = BREVIMO_TOOL_PATH;
inline constexpr bool kToolHasQr = BREVIMO_TOOL_HAS_QR != 0;
inline constexpr char kOathtool[] = OATHTOOL_PATH;
inline constexpr char kZbarimg[] = ZBARIMG_PATH;

// The session signing key of the tests, given to the child as its setting
// unless a test says otherwise.
inline constexpr char kSigningKey[] = "tool_test_signing_key_2026";

// PeerAvailable tells whether the reference peer at |path| was found for
// this build and can run beside the target (not from inside wine).
inline bool PeerAvailable(const char* path) {
  return path[0] != '\0' && brevimo_test::HostToolsAvailable();
}

// SKIP_WITHOUT_PEER skips the test, saying why, when the reference peer at
// |path| cannot run here.
#define SKIP_WITHOUT_PEER(path, name)            \
  if (!::brevimo_tool_test::PeerAvailable(path)) \
  GTEST_SKIP() << name " is not available for this build; the comparison with it is skipped"

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline Args Concat(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// JobOptions returns the thread counts a test of many threads runs the tool
// with: one -jN for each count in BREVIMO_TEST_JOBS, a list separated by
// spaces (make tsan sets "2 3 16"), when it names any; else |defaults|.
inline std::vector<Args> JobOptions(std::vector<Args> defaults) {
  const std::optional<std::string> counts = brevimo_test::GetEnv("BREVIMO_TEST_JOBS");
  std::vector<Args> options;
  std::size_t start = 0;
  while (counts && start < counts->size()) {
    const std::size_t end = std::min(counts->find(' ', start), counts->size());
    if (end > start) options.push_back({"-j" + counts->substr(start, end - start)});
    start = end + 1;
  }
  return options.empty() ? defaults : options;
}

// Sha256Hex returns the SHA-256 digest of |data| in lower-case hex, as the
// tool prints it.
inline std::string Sha256Hex(const std::string& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const brevimo::crypto::Sha256Digest digest = brevimo::crypto::sha256_bytes(
      reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

// RandomBytes returns |size| bytes of a pseudo-random sequence fixed by
// |seed|.
inline std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xffu);
  return bytes;
}

inline std::string Base32(const std::string& bytes) {
  return brevimo::otp::base32_encode(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size());
}

// ToolTest runs the tool in a scratch directory of its own, so that file
// names on the command line are short and relative, as a user types them.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  // Run runs brevimo with |args| and |stdin_text| in the scratch directory,
  // under the test signing key; |env| sets (or removes) more variables.
  ProcessResult Run(const Args& args, const std::string& stdin_text = "",
                    const brevimo_test::ProcessOptions& extra = {}) const {
    return RunIn(brevimo_test::TargetCommand(kTool, args), stdin_text, extra);
  }

  // RunCommand runs |argv| (a program built for the target) the same way.
  ProcessResult RunCommand(const Args& argv) const { return RunIn(argv, "", {}); }

  // RunPeer runs a reference peer on the host the same way.
  ProcessResult RunPeer(const char* program, const Args& args,
                        const std::string& stdin_text = "") const {
    return RunIn(Concat({program}, args), stdin_text, {});
  }

  std::filesystem::path Path(const std::string& name) const {
    return dir_.path() / std::filesystem::u8path(name);
  }
  std::string Write(const std::string& name, const std::string& contents) const {
    EXPECT_TRUE(brevimo_test::WriteFile(Path(name), contents)) << name;
    return name;
  }
  std::string Read(const std::string& name) const { return brevimo_test::ReadFile(Path(name)); }
  bool Exists(const std::string& name) const {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(Path(name), error));
  }
  void Remove(const std::string& name) const {
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(Path(name), error)) << name;
  }
  // Names returns the names in the scratch directory, sorted.
  std::vector<std::string> Names() const;

  const brevimo_test::TempDir& dir() const { return dir_; }

 private:
  ProcessResult RunIn(const Args& argv, const std::string& stdin_text,
                      const brevimo_test::ProcessOptions& extra) const {
    brevimo_test::ProcessOptions options = extra;
    options.stdin_text = stdin_text;
    options.working_directory = dir_.path().string();
    options.env.insert(options.env.begin(),
                       {{"BREVIMO_SESSION_SIGNING_KEY", std::string(kSigningKey)},
                        {"NO_COLOR", std::string("1")}});
    return brevimo_test::RunProcess(argv, options);
  }

  brevimo_test::TempDir dir_;
};

inline std::vector<std::string> ToolTest::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), error)) {
    names.push_back(entry.path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace brevimo_tool_test

#endif  // BREVIMO_TESTS_TOOL_TOOL_TEST_SUPPORT_H_
