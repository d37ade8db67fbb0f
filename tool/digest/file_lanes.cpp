// Several files at once on the lanes of one hasher.
#include "tool/digest/file_lanes.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brevimo/crypto.h"
#include "tool/digest/file_digest.h"
#include "tool/digest/read_ahead.h"
#include "tool/input/file_reader.h"
#include "tool/system/descriptors.h"

namespace brevimo_tool {

FileLanes::FileLanes(const DigestAlgorithm& algorithm)
    : hasher_(algorithm.NewMultiBuffer()), lanes_(hasher_->lanes()) {
  // All memory up front: the worker thread then allocates nothing.
  // Left uninitialised: only the pages a file fills are ever touched.
  for (Lane& lane : lanes_) lane.buffer.reset(new std::uint8_t[kLaneBufferBytes]);
}

void FileLanes::Start(std::uint64_t tag, OpenedInput& input) {
  const std::optional<std::size_t> index = hasher_->start(tag);
  if (!index) {  // cannot be: fewer files are busy than lanes
    CloseInput(input);
    return;
  }
  Lane& lane = lanes_[*index];
  lane.reader.Adopt(input);
  lane.tag = tag;
  lane.chunks = 0;
  lane.busy = true;
  ++busy_;
}

void FileLanes::Step(bool alone, std::vector<FinishedFile>& finished) {
  for (std::size_t index = 0; index < lanes_.size(); ++index) {
    if (!hasher_->needs_data(index)) continue;
    Lane& lane = lanes_[index];
    // A file past its first chunk is large: when nothing else is hashed
    // beside it, reading it on a second thread uses a CPU otherwise idle.
    if (alone && busy_ == 1 && lane.chunks > 0 && !lane.reading_ahead) {
      lane.reading_ahead = ahead_.Begin(lane.reader);
    }
    Feed(index, finished);
  }
  if (busy_ == 0) return;
  const std::size_t count = hasher_->run(results_);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t index = 0; index < lanes_.size(); ++index) {
      if (!lanes_[index].busy || lanes_[index].tag != results_[i].tag) continue;
      finished.push_back({results_[i].tag, FileDigest{results_[i].digest, 0}});
      Free(index);
      break;
    }
  }
}

void FileLanes::Feed(std::size_t index, std::vector<FinishedFile>& finished) {
  Lane& lane = lanes_[index];
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool last = false;
  int error_number = 0;
  if (lane.reading_ahead) {
    const ReadAhead::Chunk chunk = ahead_.Next();
    data = chunk.data;
    size = chunk.size;
    last = chunk.last;
    error_number = chunk.error_number;
  } else if (lane.reader.Read(lane.buffer.get(), kLaneBufferBytes, size, error_number)) {
    data = lane.buffer.get();
    last = lane.reader.at_end();
  }
  if (error_number != 0) {
    Fail(index, error_number, finished);
    return;
  }
  hasher_->feed(index, data, size, last);
  ++lane.chunks;
}

void FileLanes::Fail(std::size_t index, int error_number, std::vector<FinishedFile>& finished) {
  hasher_->abandon(index);
  finished.push_back({lanes_[index].tag, FileDigest{{}, error_number}});
  Free(index);
}

void FileLanes::Free(std::size_t index) {
  Lane& lane = lanes_[index];
  lane.reader.Close();
  if (lane.reading_ahead) ahead_.Cancel();  // nothing left to read, unless it failed
  lane.reading_ahead = false;
  lane.busy = false;
  --busy_;
}

}  // namespace brevimo_tool
