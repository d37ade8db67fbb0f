// Several files hashed at once on the lanes of one many-message hasher
// (brevimo::crypto::Sha256MultiBuffer): the work of one worker thread of the
// digest commands.
#ifndef BREVIMO_TOOL_FILE_LANES_H_
#define BREVIMO_TOOL_FILE_LANES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brevimo/crypto.h"
#include "digest/file_digest.h"
#include "digest/open_file_count.h"
#include "digest/read_ahead.h"
#include "input/file_reader.h"

namespace brevimo_tool {

// FinishedFile is the result of a file started with a tag.
struct FinishedFile {
  std::uint64_t tag = 0;
  FileDigest result;
  // Not read: the file is not a regular file with bytes in it (a pipe, a
  // FIFO whose open may block, a device, a /proc file, an empty file). The
  // caller reads it in its turn, as one file after the other are read.
  bool in_order = false;
};

// FileLanes keeps up to lanes() files in flight, each on a lane of its
// hasher, read a chunk at a time into a buffer of its lane: memory is
// lanes() x kLaneBufferBytes, whatever the files. A file hashed alone may be
// read ahead by a second thread. One thread at a time.
class FileLanes {
 public:
  static constexpr std::size_t kLaneBufferBytes = std::size_t{128} << 10;

  // At most |max_open| files (at least 1) are open at once; |open_files|
  // counts them with those of the other workers. Throws std::bad_alloc
  // when its buffers cannot be allocated.
  FileLanes(const DigestAlgorithm& algorithm, std::size_t max_open, OpenFileCount& open_files);
  FileLanes(const FileLanes&) = delete;
  FileLanes& operator=(const FileLanes&) = delete;

  // lanes returns how many files may be in flight at once.
  std::size_t lanes() const { return max_open_ < lanes_.size() ? max_open_ : lanes_.size(); }
  // busy returns how many are.
  std::size_t busy() const { return busy_; }

  // Start queues the file |name| (never "-"), tagged |tag|; the next Step
  // opens it. REQUIRES: busy() < lanes(); |name| stays as it is until the
  // file's result is given.
  void Start(std::uint64_t tag, const std::string& name);

  // Step opens the files started since the last step, reads the next chunk
  // of each file in flight that needs one, then hashes until a file ends or
  // needs its next chunk. The results of the files that ended, failed, or
  // are left to the caller (in_order) are appended to |finished|. An open
  // that finds no descriptor free waits for one of this worker's files to
  // close (a later step tries again), or, with none open, for another
  // worker's. |alone| tells that no other file waits to be started: a file
  // then hashed alone is read from its second chunk on by the read-ahead
  // thread, so that reading it overlaps hashing it.
  void Step(bool alone, std::vector<FinishedFile>& finished);

 private:
  struct Queued {
    std::uint64_t tag = 0;
    const std::string* name = nullptr;
  };
  struct Lane {
    const std::string* name = nullptr;
    FileReader reader;
    std::unique_ptr<std::uint8_t[]> buffer;  // kLaneBufferBytes
    std::uint64_t tag = 0;
    std::size_t chunks = 0;  // fed so far
    bool busy = false;
    bool reading_ahead = false;  // its chunks come from ahead_
  };

  // OpenQueued opens the queued files in order, each on a free lane,
  // until one finds no descriptor free while this worker holds others.
  void OpenQueued(std::vector<FinishedFile>& finished);
  // Feed gives lane |index| its next chunk, or fails its file.
  void Feed(std::size_t index, std::vector<FinishedFile>& finished);
  // Fail drops the file of lane |index|, finished with |error_number|.
  void Fail(std::size_t index, int error_number, std::vector<FinishedFile>& finished);
  // Free frees lane |index| after its file finished or failed.
  void Free(std::size_t index);

  std::unique_ptr<brevimo::crypto::Sha256MultiBuffer> hasher_;
  std::vector<Lane> lanes_;     // one for each of the hasher's
  std::vector<Queued> queued_;  // started, not yet open, in order
  std::size_t max_open_;
  std::size_t busy_ = 0;  // queued and on lanes
  std::size_t open_ = 0;  // on lanes
  OpenFileCount& open_files_;
  ReadAhead ahead_;
  brevimo::crypto::Sha256MultiBuffer::Result
      results_[brevimo::crypto::Sha256MultiBuffer::kMaxLanes];
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_FILE_LANES_H_
