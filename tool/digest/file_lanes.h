// Several files hashed at once on the lanes of one many-message hasher
// (brevimo::crypto::Sha256MultiBuffer): the work of one worker thread of the
// digest commands.
#ifndef BREVIMO_TOOL_DIGEST_FILE_LANES_H_
#define BREVIMO_TOOL_DIGEST_FILE_LANES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "brevimo/crypto.h"
#include "tool/digest/file_digest.h"
#include "tool/digest/read_ahead.h"
#include "tool/input/file_reader.h"
#include "tool/system/descriptors.h"

namespace brevimo_tool {

// FinishedFile is the result of a file started with a tag.
struct FinishedFile {
  std::uint64_t tag = 0;
  FileDigest result;
};

// FileLanes keeps up to lanes() regular files in flight, each on a lane of
// its hasher, read a chunk at a time into a buffer of its lane: memory is
// lanes() x kLaneBufferBytes, whatever the files. A file hashed alone may
// be read ahead by a second thread. One thread at a time.
class FileLanes {
 public:
  static constexpr std::size_t kLaneBufferBytes = std::size_t{128} << 10;

  // Throws std::bad_alloc when its buffers cannot be allocated.
  explicit FileLanes(const DigestAlgorithm& algorithm);
  FileLanes(const FileLanes&) = delete;
  FileLanes& operator=(const FileLanes&) = delete;

  // lanes returns how many files may be in flight at once.
  std::size_t lanes() const { return lanes_.size(); }
  // busy returns how many are.
  std::size_t busy() const { return busy_; }

  // Start takes over |input|, a regular file open and examined, tagged
  // |tag|; |input| is left closed. REQUIRES: busy() < lanes().
  void Start(std::uint64_t tag, OpenedInput& input);

  // Step reads the next chunk of each file in flight that needs one, then
  // hashes until a file ends or needs its next chunk. The results of the
  // files that ended or failed, each closed, are appended to |finished|.
  // |alone| tells that no other file waits to be started: a file then
  // hashed alone is read from its second chunk on by the read-ahead
  // thread, so that reading it overlaps hashing it.
  void Step(bool alone, std::vector<FinishedFile>& finished);

 private:
  struct Lane {
    FileReader reader;
    std::unique_ptr<std::uint8_t[]> buffer;  // kLaneBufferBytes
    std::uint64_t tag = 0;
    std::size_t chunks = 0;  // fed so far
    bool busy = false;
    bool reading_ahead = false;  // its chunks come from ahead_
  };

  // Feed gives lane |index| its next chunk, or fails its file.
  void Feed(std::size_t index, std::vector<FinishedFile>& finished);
  // Fail drops the file of lane |index|, finished with |error_number|.
  void Fail(std::size_t index, int error_number, std::vector<FinishedFile>& finished);
  // Free frees lane |index| after its file finished or failed.
  void Free(std::size_t index);

  std::unique_ptr<brevimo::crypto::Sha256MultiBuffer> hasher_;
  std::vector<Lane> lanes_;  // one for each of the hasher's
  std::size_t busy_ = 0;
  ReadAhead ahead_;
  brevimo::crypto::Sha256MultiBuffer::Result
      results_[brevimo::crypto::Sha256MultiBuffer::kMaxLanes];
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_DIGEST_FILE_LANES_H_
