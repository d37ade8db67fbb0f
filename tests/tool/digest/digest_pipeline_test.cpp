// The threaded pieces of `brevimo sha256 -j`, driven directly rather than
// through the program: OrderedDigests hands results back in the order the
// files were added, whatever fails and however many threads hash, within a
// bounded window; OpenInput tells the files a worker may read from those
// the calling thread reads in turn; FileLanes finishes every file it was
// given, each under its tag; ReadAhead gives a file's bytes in order and
// stops when told, a file cut short leaving nothing behind for the next.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "brevimo/crypto.h"
#include "support/test_support.h"
#include "tool/digest/file_digest.h"
#include "tool/digest/file_lanes.h"
#include "tool/digest/ordered_digests.h"
#include "tool/digest/read_ahead.h"
#include "tool/input/file_reader.h"
#include "tool/system/descriptors.h"

namespace {

using brevimo_tool::DigestAlgorithm;
using brevimo_tool::FileDigest;
using brevimo_tool::FileLanes;
using brevimo_tool::FileReader;
using brevimo_tool::FinishedFile;
using brevimo_tool::InputKind;
using brevimo_tool::OpenedInput;
using brevimo_tool::OrderedDigests;
using brevimo_tool::ReadAhead;

// Larger than the ring of ReadAhead, so that its thread waits for room, and
// than several chunks of FileLanes: a file read over many steps.
constexpr std::size_t kLargeBytes = (ReadAhead::kChunks + 3) * ReadAhead::kRingChunkBytes + 4321;

const std::uint8_t kKey[] = {'p', 'i', 'p', 'e', 'l', 'i', 'n', 'e', ' ', 'k', 'e', 'y'};

// The files of a run: regular files of several sizes, an empty one, a
// folder, and names that are not there.
class DigestPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    large_ = Write("large", kLargeBytes, 1);
    other_large_ = Write("other-large", kLargeBytes - 1000, 2);
    small_ = Write("small", 100, 3);
    chunk_ = Write("one-chunk", FileLanes::kLaneBufferBytes, 4);
    empty_ = Write("empty", 0, 5);
    folder_ = dir_.File("folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
    missing_ = dir_.File("missing");
  }

  // Write makes the file |name| of |size| bytes, a pattern that |seed|
  // varies, and returns its path.
  std::string Write(const std::string& name, std::size_t size, std::size_t seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 13) % 251);
    const std::string path = dir_.File(name);
    EXPECT_TRUE(brevimo_test::WriteFile(path, bytes)) << path;
    contents_[path] = bytes;
    return path;
  }

  // ExpectResult checks what hashing |path| gave: the digest of its bytes
  // under |key| (none: SHA-256), or a failure, ENOENT for a missing file.
  void ExpectResult(const FileDigest& result, const std::string& path,
                    const std::vector<std::uint8_t>& key) const {
    const auto found = contents_.find(path);
    if (found == contents_.end()) {
      EXPECT_FALSE(result.ok()) << path;
      if (path == missing_) {
        EXPECT_EQ(result.error_number, ENOENT) << path;
      }
      return;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(found->second.data());
    const std::size_t size = found->second.size();
    EXPECT_EQ(result.error_number, 0) << path;
    EXPECT_EQ(result.digest,
              key.empty() ? brevimo::crypto::sha256_bytes(data, size)
                          : brevimo::crypto::hmac_sha256_bytes(key.data(), key.size(), data, size))
        << path;
  }

  brevimo_test::TempDir dir_{"digest_pipeline_test_"};
  std::map<std::string, std::string> contents_;  // the bytes of each file made
  std::string large_, other_large_, small_, chunk_, empty_, folder_, missing_;
};

// TakeAll adds |names| to |digests| and takes their results as the digest
// commands do: as soon as the window is full or the oldest is ready.
std::vector<FileDigest> TakeAll(OrderedDigests& digests, const std::vector<std::string>& names) {
  std::vector<FileDigest> results;
  for (std::size_t added = 0; added < names.size();) {
    digests.Add(names[added++]);
    while (results.size() < added && (digests.Full() || digests.Ready())) {
      results.push_back(digests.Take());
    }
  }
  while (results.size() < names.size()) results.push_back(digests.Take());
  return results;
}

TEST_F(DigestPipelineTest, OrderedDigestsGiveResultsInTheOrderAddedWhateverFails) {
  // Large files first, so that the small ones behind them finish before
  // them; failures between them, and names given twice.
  const std::vector<std::string> names = {
      large_, small_,   missing_, other_large_, empty_, folder_,      chunk_,  small_,
      large_, missing_, chunk_,   empty_,       small_, other_large_, folder_, small_,
  };
  const std::vector<std::uint8_t> key(std::begin(kKey), std::end(kKey));
  for (const bool keyed : {false, true}) {
    const DigestAlgorithm algorithm =
        keyed ? DigestAlgorithm::HmacSha256(key.data(), key.size()) : DigestAlgorithm::Sha256();
    for (const std::size_t jobs : {1u, 2u, 3u, 16u}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs" + (keyed ? ", keyed" : ""));
      OrderedDigests digests(algorithm, jobs);
      const std::vector<FileDigest> results = TakeAll(digests, names);
      ASSERT_EQ(results.size(), names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        ExpectResult(results[i], names[i], keyed ? key : std::vector<std::uint8_t>());
      }
    }
  }
}

TEST_F(DigestPipelineTest, OrderedDigestsHoldABoundedWindow) {
  const DigestAlgorithm sha256 = DigestAlgorithm::Sha256();
  {
    // One job: the sequential tool. Each file is hashed when its result is
    // taken, on the calling thread, one at a time.
    OrderedDigests digests(sha256, 1);
    digests.Add(small_);
    EXPECT_TRUE(digests.Full());
    EXPECT_FALSE(digests.Ready());
    ExpectResult(digests.Take(), small_, {});
    EXPECT_FALSE(digests.Full());
  }
  for (const std::size_t jobs : {2u, 5u}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    OrderedDigests digests(sha256, jobs);
    // Files are taken in only once the window is full: it holds more than
    // one file per job, and a bounded number of them.
    std::vector<std::string> names;
    names.reserve(std::size_t{1} << 17);
    while (names.size() < (std::size_t{1} << 17)) {
      names.push_back(names.size() % 3 == 0 ? missing_ : small_);
      digests.Add(names.back());
      if (digests.Full()) break;
    }
    const std::size_t window = names.size();
    ASSERT_TRUE(digests.Full());
    EXPECT_GT(window, jobs);
    EXPECT_LE(window, std::size_t{1} << 16);
    // The workers hash the window meanwhile: the oldest becomes ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!digests.Ready() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(digests.Ready());
    ExpectResult(digests.Take(), names.front(), {});
    EXPECT_FALSE(digests.Full());

    // Two windows more go round the ring, results still in order.
    const std::size_t total = 3 * window;
    while (names.size() < total) names.push_back(names.size() % 3 == 0 ? missing_ : small_);
    std::size_t taken = 1;
    for (std::size_t added = window; added < total;) {
      digests.Add(names[added++]);
      while (taken < added && digests.Full()) ExpectResult(digests.Take(), names[taken++], {});
    }
    while (taken < total) ExpectResult(digests.Take(), names[taken++], {});
  }
}

#if !defined(_WIN32)
// A FIFO is read by the calling thread in its turn, as one file after the
// other are read: its writer may wait for the output of the files before.
TEST_F(DigestPipelineTest, OrderedDigestsReadAFifoInItsTurn) {
  const std::string fifo = dir_.File("fifo");
  ASSERT_TRUE(brevimo_test::MakeFifo(fifo));
  const std::string fed(3 * FileLanes::kLaneBufferBytes + 17, 'f');
  contents_[fifo] = fed;
  const std::vector<std::string> names = {small_, large_, fifo, missing_, small_};
  const DigestAlgorithm sha256 = DigestAlgorithm::Sha256();
  for (const std::size_t jobs : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    // The writer's open waits for the reader's.
    std::thread writer([&fifo, &fed] { EXPECT_TRUE(brevimo_test::WriteFile(fifo, fed)); });
    OrderedDigests digests(sha256, jobs);
    const std::vector<FileDigest> results = TakeAll(digests, names);
    writer.join();
    for (std::size_t i = 0; i < names.size(); ++i) ExpectResult(results[i], names[i], {});
  }
}
#endif

TEST_F(DigestPipelineTest, FileLanesFinishEveryFileUnderItsTag) {
  // Regular files with bytes in them, the only files a worker is handed:
  // more than the lanes, large ones beside small ones, and the same file
  // twice.
  std::vector<std::string> names;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& name : {large_, small_, chunk_, other_large_, small_, chunk_}) {
      names.push_back(name);
    }
  }
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "keyed" : "SHA-256");
    const std::vector<std::uint8_t> key =
        keyed ? std::vector<std::uint8_t>(std::begin(kKey), std::end(kKey))
              : std::vector<std::uint8_t>();
    const DigestAlgorithm algorithm =
        keyed ? DigestAlgorithm::HmacSha256(key.data(), key.size()) : DigestAlgorithm::Sha256();
    FileLanes lanes(algorithm);
    ASSERT_GE(lanes.lanes(), 1u);
    std::vector<FinishedFile> finished;
    std::size_t started = 0;
    while (started < names.size() || lanes.busy() > 0) {
      while (started < names.size() && lanes.busy() < lanes.lanes()) {
        OpenedInput input;
        int error_number = 0;
        ASSERT_TRUE(brevimo_tool::OpenInput(names[started], input, error_number));
        ASSERT_EQ(input.kind, InputKind::kRegular) << names[started];
        lanes.Start(started, input);
        EXPECT_EQ(input.descriptor, -1) << "the lane took the descriptor over";
        ++started;
      }
      // Alone once nothing waits: a large file then goes on with the help
      // of the read-ahead thread.
      lanes.Step(started == names.size(), finished);
    }
    ASSERT_EQ(finished.size(), names.size());
    std::vector<bool> seen(names.size(), false);
    for (const FinishedFile& file : finished) {
      ASSERT_LT(file.tag, names.size());
      EXPECT_FALSE(seen[file.tag]) << "tag " << file.tag << " finished twice";
      seen[file.tag] = true;
      ExpectResult(file.result, names[file.tag], key);
    }
  }
}

// OpenInput examines what it opens with one lookup, without waiting for a
// FIFO's writer: a worker is handed only regular files with bytes in them,
// the calling thread reads the others.
TEST_F(DigestPipelineTest, OpenInputTellsWhatAFileIs) {
  static const struct {
    const char* name;
    InputKind kind;
  } kCases[] = {
    {"large", InputKind::kRegular},
    {"small", InputKind::kRegular},
    {"empty", InputKind::kImmediate},
#if !defined(_WIN32)  // Windows opens no folder for reading
    {"folder", InputKind::kImmediate},
#endif
  };
  for (const auto& c : kCases) {
    OpenedInput input;
    int error_number = 0;
    ASSERT_TRUE(brevimo_tool::OpenInput(dir_.File(c.name), input, error_number)) << c.name;
    EXPECT_EQ(input.kind, c.kind) << c.name;
    EXPECT_GT(input.descriptor, 2) << c.name;
    if (c.kind == InputKind::kRegular) {
      EXPECT_EQ(input.size, contents_[dir_.File(c.name)].size()) << c.name;
    }
    brevimo_tool::CloseInput(input);
  }
  OpenedInput input;
  int error_number = 0;
  EXPECT_FALSE(brevimo_tool::OpenInput(missing_, input, error_number));
  EXPECT_EQ(error_number, ENOENT);
#if !defined(_WIN32)
  const std::string fifo = dir_.File("examined-fifo");
  ASSERT_TRUE(brevimo_test::MakeFifo(fifo));
  ASSERT_TRUE(brevimo_tool::OpenInput(fifo, input, error_number));  // no writer: no wait
  EXPECT_EQ(input.kind, InputKind::kStream);
  // Its reads wait for the writer that comes later, as a blocking open's.
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(brevimo_test::WriteFile(fifo, "late"));
  });
  FileReader reader;
  reader.Adopt(input);
  std::uint8_t bytes[16];
  std::size_t count = 0;
  EXPECT_TRUE(reader.Read(bytes, sizeof(bytes), count, error_number));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "late");
  EXPECT_TRUE(reader.at_end());
  writer.join();
#endif
}

// ReadThrough reads the file |path| to its end through |ahead|, checking the
// chunks' sizes, and returns its bytes.
std::string ReadThrough(ReadAhead& ahead, const std::string& path) {
  FileReader reader;
  int error_number = 0;
  EXPECT_TRUE(reader.Open(path, error_number)) << path;
  EXPECT_TRUE(ahead.Begin(reader));
  std::string bytes;
  for (;;) {
    const ReadAhead::Chunk chunk = ahead.Next();
    EXPECT_EQ(chunk.error_number, 0) << path;
    EXPECT_LE(chunk.size, ReadAhead::kRingChunkBytes);
    bytes.append(reinterpret_cast<const char*>(chunk.data), chunk.size);
    if (chunk.last || chunk.error_number != 0) return bytes;
    EXPECT_EQ(chunk.size, ReadAhead::kRingChunkBytes) << "a short chunk before the last";
  }
}

// Begin starts |ahead| on |path| and takes its first chunk.
void BeginAndTakeOne(ReadAhead& ahead, const std::string& path) {
  FileReader reader;
  int error_number = 0;
  ASSERT_TRUE(reader.Open(path, error_number)) << path;
  ASSERT_TRUE(ahead.Begin(reader));
  EXPECT_EQ(ahead.Next().size, ReadAhead::kRingChunkBytes);
}

TEST_F(DigestPipelineTest, ReadAheadGivesEachFileWholeAndStopsWhenTold) {
  ReadAhead ahead;
  EXPECT_EQ(ReadThrough(ahead, large_), contents_[large_]);
  // After the last chunk there is none until the next Begin.
  const ReadAhead::Chunk after = ahead.Next();
  EXPECT_EQ(after.size, 0u);
  EXPECT_TRUE(after.last);
  EXPECT_NE(after.error_number, 0);

  // Cancelled in the middle, with its thread waiting for room in a full
  // ring or reading: the next file starts clean.
  BeginAndTakeOne(ahead, other_large_);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ahead.Cancel();
  EXPECT_EQ(ReadThrough(ahead, small_), contents_[small_]);
  BeginAndTakeOne(ahead, large_);
  ahead.Cancel();
  EXPECT_EQ(ReadThrough(ahead, empty_), "");

  // Begun again while a file is being read: that file is dropped.
  BeginAndTakeOne(ahead, large_);
  EXPECT_EQ(ReadThrough(ahead, other_large_), contents_[other_large_]);
  EXPECT_EQ(ReadThrough(ahead, chunk_), contents_[chunk_]);

  // A read that fails ends the file with the error (a folder opens, and
  // fails at its first read, where the system lets it be opened).
  FileReader folder;
  int error_number = 0;
  if (folder.Open(folder_, error_number)) {
    ASSERT_TRUE(ahead.Begin(folder));
    const ReadAhead::Chunk failed = ahead.Next();
    EXPECT_NE(failed.error_number, 0);
    EXPECT_EQ(failed.size, 0u);
    EXPECT_EQ(ReadThrough(ahead, small_), contents_[small_]);
  }

  // Ended in the middle of a file: its thread stops.
  ReadAhead cut_short;
  BeginAndTakeOne(cut_short, large_);
}

}  // namespace
