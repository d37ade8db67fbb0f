// Several files at once on the lanes of one hasher.
#include "digest/file_lanes.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brevimo/crypto.h"
#include "digest/file_digest.h"
#include "digest/open_file_count.h"
#include "digest/read_ahead.h"
#include "input/file_reader.h"
#include "system/descriptors.h"

namespace brevimo_tool {
namespace {

// OutOfDescriptors tells whether an open failed for want of a descriptor,
// the process's (EMFILE) or the system's (ENFILE): it may succeed once
// another file closes.
bool OutOfDescriptors(int error_number) { return error_number == EMFILE || error_number == ENFILE; }

}  // namespace

FileLanes::FileLanes(const DigestAlgorithm& algorithm, std::size_t max_open,
                     OpenFileCount& open_files)
    : hasher_(algorithm.NewMultiBuffer()),
      lanes_(hasher_->lanes()),
      max_open_(std::max<std::size_t>(max_open, 1)),
      open_files_(open_files) {
  // All memory up front: the worker thread then allocates nothing.
  // Left uninitialised: only the pages a file fills are ever touched.
  for (Lane& lane : lanes_) lane.buffer.reset(new std::uint8_t[kLaneBufferBytes]);
  queued_.reserve(lanes_.size());
}

void FileLanes::Start(std::uint64_t tag, const std::string& name) {
  queued_.push_back({tag, &name});
  ++busy_;
}

void FileLanes::OpenQueued(std::vector<FinishedFile>& finished) {
  std::size_t done = 0;
  for (; done < queued_.size() && open_ < lanes(); ++done) {
    const Queued& file = queued_[done];
    // Known before it is opened, as opening a FIFO may block: the caller
    // reads it in turn. So are files of no size, made as they are read.
    int error_number = 0;
    const FileKind kind = KindOfFile(*file.name, error_number);
    if (kind != FileKind::kRegular && kind != FileKind::kUnknown) {
      // A file that is not there fails as its open would: one system call
      // for a list of missing files, not two.
      finished.push_back({file.tag, FileDigest{{}, kind == FileKind::kMissing ? error_number : 0},
                          kind != FileKind::kMissing});
      --busy_;
      continue;
    }
    FileReader reader;
    std::uint64_t closes = open_files_.closes();
    bool opened = reader.Open(*file.name, error_number);
    // Out of descriptors while this worker holds none: another worker's
    // file will close. While it holds some, a later step tries again.
    while (!opened && OutOfDescriptors(error_number) && open_ == 0 &&
           open_files_.WaitForClose(closes)) {
      closes = open_files_.closes();
      opened = reader.Open(*file.name, error_number);
    }
    if (!opened && OutOfDescriptors(error_number) && open_ > 0) break;
    if (!opened) {
      finished.push_back({file.tag, FileDigest{{}, error_number}});
      --busy_;
      continue;
    }
    const std::optional<std::size_t> index = hasher_->start(file.tag);
    if (!index) {  // cannot be: fewer files are open than lanes
      finished.push_back({file.tag, FileDigest{{}, EBUSY}});
      --busy_;
      continue;
    }
    open_files_.Opened();
    ++open_;
    Lane& lane = lanes_[*index];
    lane.name = file.name;
    lane.reader = std::move(reader);
    lane.tag = file.tag;
    lane.chunks = 0;
    lane.busy = true;
  }
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(done));
}

void FileLanes::Step(bool alone, std::vector<FinishedFile>& finished) {
  OpenQueued(finished);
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
  if (open_ == 0) return;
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
  --open_;
  open_files_.Closed();
}

}  // namespace brevimo_tool
