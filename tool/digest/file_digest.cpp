// Hashing one file into a result record.
#include "tool/digest/file_digest.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <variant>
#include <vector>

#include "brevimo/crypto.h"
#include "tool/common/wipe.h"
#include "tool/digest/read_ahead.h"
#include "tool/input/file_reader.h"
#include "tool/system/descriptors.h"

namespace brevimo_tool {
namespace {

using Hasher = DigestAlgorithm::Hasher;

// Update hands the bytes to whichever hasher the variant holds, so DigestInput reads and hashes
// the same way for SHA-256 and HMAC-SHA-256.
void Update(Hasher& hasher, const std::uint8_t* data, std::size_t length) {
  std::visit([data, length](auto& running) { running.update(data, length); }, hasher);
}

brevimo::crypto::Sha256Digest Finish(Hasher& hasher) {
  return std::visit([](auto& running) { return running.finish(); }, hasher);
}

}  // namespace

DigestAlgorithm DigestAlgorithm::Sha256() {
  return DigestAlgorithm("SHA256", brevimo::crypto::Sha256(), nullptr);
}

DigestAlgorithm DigestAlgorithm::HmacSha256(const std::uint8_t* key, std::size_t key_length) {
  // The key is copied into a vector whose deleter zeroes it before freeing it, which is why the
  // caller may wipe its own key at once.
  Key copy(new std::vector<std::uint8_t>(key, key + key_length),
           [](std::vector<std::uint8_t>* bytes) {
             Wipe(*bytes);
             delete bytes;
           });
  return DigestAlgorithm("HMAC-SHA256", brevimo::crypto::HmacSha256(key, key_length),
                         std::move(copy));
}

std::unique_ptr<brevimo::crypto::Sha256MultiBuffer> DigestAlgorithm::NewMultiBuffer() const {
  // A null key means SHA-256, so the many-file hasher is made without one.
  if (key_ == nullptr) return std::make_unique<brevimo::crypto::Sha256MultiBuffer>();
  return std::make_unique<brevimo::crypto::Sha256MultiBuffer>(key_->data(), key_->size());
}

bool MemoryToSpare(std::size_t bytes) {
  // Allocated and freed untouched: address space only, no page of memory.
  const std::unique_ptr<std::uint8_t[]> probe(new (std::nothrow) std::uint8_t[bytes]);
  return probe != nullptr;
}

std::uint8_t* DigestBuffer::For(InputKind kind, std::uint64_t size, std::size_t& capacity) {
  constexpr std::size_t kPage = 4096;
  std::size_t wanted = kDigestBufferBytes;
  if (kind == InputKind::kRegular && size < kDigestBufferBytes) {
    // Rounded up to whole pages, always past the size: 5000 bytes gives (1 + 1) x 4096 = 8192, and
    // exactly 4096 also gives 8192, so the read comes short.
    wanted = (static_cast<std::size_t>(size) / kPage + 1) * kPage;
  } else if (kind == InputKind::kImmediate) {
    wanted = kPage;  // empty, a directory, or a /proc file read a page at a time
  }
  // A buffer already large enough is kept as it is, so it never shrinks between files.
  if (size_ < wanted) {
    // The old buffer is freed first, so its memory is free for the new one.
    bytes_.reset();
    size_ = 0;
    // Where memory is short, a smaller buffer reads the file all the same.
    for (std::size_t trying = wanted; size_ == 0 && trying >= kPage; trying /= 2) {
      bytes_.reset(new (std::nothrow) std::uint8_t[trying]);
      if (bytes_) size_ = trying;
    }
    if (!bytes_) return nullptr;
  }
  capacity = size_;
  return bytes_.get();
}

FileDigest DigestInput(FileReader& reader, const DigestAlgorithm& algorithm, DigestBuffer& buffer,
                       ReadAhead* ahead) {
  FileDigest result;
  std::size_t capacity = 0;
  std::uint8_t* const bytes = buffer.For(reader.kind(), reader.size(), capacity);
  if (bytes == nullptr) {
    reader.Close();
    result.error_number = ENOMEM;
    return result;
  }
  // A copy of the prototype, so each file starts from the key only.
  Hasher hasher = algorithm.prototype();
  // The first chunk is read here: a small file ends with it, and starts no
  // thread.
  bool use_ahead = false;
  while (!reader.at_end()) {
    if (use_ahead) {
      const ReadAhead::Chunk chunk = ahead->Next();
      if (chunk.size > 0) Update(hasher, chunk.data, chunk.size);
      if (chunk.error_number != 0) {
        result.error_number = chunk.error_number;
        return result;
      }
      // The read-ahead thread did the reading, so the reader's own end state may not show the end.
      if (chunk.last) break;
      continue;
    }
    std::size_t count = 0;
    const bool read = reader.Read(bytes, capacity, count, result.error_number);
    if (count > 0) Update(hasher, bytes, count);
    // A failed read returns with no digest, only the error number Read set.
    if (!read) return result;
    // Read-ahead starts only after the first chunk, only if the file goes on, and only if Begin
    // accepts the reader; otherwise this thread keeps reading.
    use_ahead = !reader.at_end() && ahead != nullptr && ahead->Begin(reader);
  }
  result.digest = Finish(hasher);
  return result;
}

}  // namespace brevimo_tool
