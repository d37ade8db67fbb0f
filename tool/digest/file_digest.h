// The unit of work of the digest commands: one file opened, read and
// hashed into a result record (its digest, or why it failed). Nothing here
// prints, so that files may be hashed in any order, or at once, and their
// results reported in the order of the command line.
#ifndef BREVIMO_TOOL_FILE_DIGEST_H_
#define BREVIMO_TOOL_FILE_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brevimo/crypto.h"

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

// kDigestBufferBytes sizes the scratch buffer that the caller of DigestFile
// reads a file through. Large reads keep the per-call cost small beside
// hashing; the buffer is allocated once and reused, so memory stays flat
// whatever the file size.
inline constexpr std::size_t kDigestBufferBytes = std::size_t{1} << 20;

// DigestFile hashes the file |name| ("-": standard input) with |algorithm|,
// reading through |buffer| (a scratch buffer of any non-zero size, reused
// from call to call).
FileDigest DigestFile(const std::string& name, const DigestAlgorithm& algorithm,
                      std::vector<std::uint8_t>& buffer);

// DigestFile hashes the file |name| with |algorithm| while |ahead| reads it,
// so that reading and hashing overlap; it reads through |buffer| itself
// when |ahead| cannot start its thread.
FileDigest DigestFile(const std::string& name, const DigestAlgorithm& algorithm, ReadAhead& ahead,
                      std::vector<std::uint8_t>& buffer);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_FILE_DIGEST_H_
