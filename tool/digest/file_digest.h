// The unit of work of the digest commands: one file opened, read and
// hashed into a result record (its digest, or why it failed). Nothing here
// prints, so that files may be hashed in any order, or at once, and their
// results reported in the order of the command line.
#ifndef BREVIMO_TOOL_DIGEST_FILE_DIGEST_H_
#define BREVIMO_TOOL_DIGEST_FILE_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brevimo/crypto.h"
#include "tool/input/file_reader.h"
#include "tool/system/descriptors.h"

namespace brevimo_tool {

class ReadAhead;

// DigestAlgorithm is what a digest command computes: SHA-256, or
// HMAC-SHA-256 under a key fixed when it is made. Copies are cheap (the key
// is padded and compressed once) and hash independently; one object may be
// used by several threads at once.
class DigestAlgorithm {
 public:
  static DigestAlgorithm Sha256();
  // The key may be wiped as soon as this returns.
  static DigestAlgorithm HmacSha256(const std::uint8_t* key, std::size_t key_length);

  // tag is the algorithm's name in BSD-style lines: "SHA256 (name) = hex".
  std::string_view tag() const { return tag_; }

  // prototype is a hasher with nothing hashed yet (the key only): each
  // file is hashed by a copy of it.
  using Hasher = std::variant<brevimo::crypto::Sha256, brevimo::crypto::HmacSha256>;
  const Hasher& prototype() const { return prototype_; }

  // NewMultiBuffer returns a hasher of many files at once for one thread,
  // with the key if any.
  std::unique_ptr<brevimo::crypto::Sha256MultiBuffer> NewMultiBuffer() const;

 private:
  // The key, kept for the many-file hashers, wiped when the last copy of
  // the algorithm ends.
  using Key = std::shared_ptr<std::vector<std::uint8_t>>;

  DigestAlgorithm(std::string_view tag, Hasher prototype, Key key)
      : tag_(tag), prototype_(std::move(prototype)), key_(std::move(key)) {}
  std::string_view tag_;
  Hasher prototype_;
  Key key_;  // null for SHA-256
};

// FileDigest is the result of hashing one file: the digest, or the errno
// value of the failure to open or read it.
struct FileDigest {
  brevimo::crypto::Sha256Digest digest{};
  int error_number = 0;  // 0 on success
  bool ok() const { return error_number == 0; }
};

// kDigestBufferBytes is the most a caller's scratch buffer holds, the size of
// its reads: large reads keep the per-call cost small beside hashing. A file
// of fewer bytes gets a buffer of its size (and a little more), so that a
// small file costs no more memory than it needs.
inline constexpr std::size_t kDigestBufferBytes = std::size_t{1} << 20;

// kHeadroomBytes is the memory kept free by what only makes a run faster
// (the window of results of many jobs, a worker, a read-ahead thread): what
// one job needs (a file's buffer, a list's, a line of it) must never be
// left without memory by them.
inline constexpr std::size_t kHeadroomBytes = std::size_t{4} << 20;

// kThreadStackBytes is the address space a thread's stack takes (glibc
// reserves the limit on the stack, 8 MiB by default).
inline constexpr std::size_t kThreadStackBytes = std::size_t{8} << 20;

// MemoryToSpare tells whether |bytes| more could be allocated now.
bool MemoryToSpare(std::size_t bytes);

// DigestBuffer is a caller's scratch buffer for the files it hashes: one
// allocation, made as first needed and kept (it grows for a larger file),
// left uninitialised so that only the pages a file fills are touched.
class DigestBuffer {
 public:
  // For returns room for reading a file of |kind| and |size| (InputKind)
  // and sets |capacity|: for a regular file, at least one byte more than
  // its size, so that a read of all of it comes short and shows its end;
  // at most kDigestBufferBytes. Less where memory is short; null when not
  // even a page can be had.
  std::uint8_t* For(InputKind kind, std::uint64_t size, std::size_t& capacity);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// DigestInput hashes the rest of the file open in |reader| with
// |algorithm|, reading through |buffer|. With |ahead| (may be null), a file
// that does not end with its first chunk is read on by the read-ahead
// thread while it is hashed. The file is closed at the end. A file for
// which no buffer can be had fails with ENOMEM.
FileDigest DigestInput(FileReader& reader, const DigestAlgorithm& algorithm, DigestBuffer& buffer,
                       ReadAhead* ahead);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_DIGEST_FILE_DIGEST_H_
