// Hashing one file into a result record.
#include "digest/file_digest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "brevimo/crypto.h"
#include "digest/read_ahead.h"
#include "input/file_reader.h"
#include "input/wipe.h"

namespace brevimo_tool {
namespace {

using Hasher = DigestAlgorithm::Hasher;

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
  Key copy(new std::vector<std::uint8_t>(key, key + key_length),
           [](std::vector<std::uint8_t>* bytes) {
             Wipe(*bytes);
             delete bytes;
           });
  return DigestAlgorithm("HMAC-SHA256", brevimo::crypto::HmacSha256(key, key_length),
                         std::move(copy));
}

std::unique_ptr<brevimo::crypto::Sha256MultiBuffer> DigestAlgorithm::NewMultiBuffer() const {
  if (key_ == nullptr) return std::make_unique<brevimo::crypto::Sha256MultiBuffer>();
  return std::make_unique<brevimo::crypto::Sha256MultiBuffer>(key_->data(), key_->size());
}

FileDigest DigestFile(const std::string& name, const DigestAlgorithm& algorithm,
                      std::vector<std::uint8_t>& buffer) {
  FileDigest result;
  Hasher hasher = algorithm.prototype();
  const bool read = ReadFileChunks(
      name, buffer,
      [&hasher](const std::uint8_t* data, std::size_t length) { Update(hasher, data, length); },
      result.error_number);
  if (read) result.digest = Finish(hasher);
  return result;
}

FileDigest DigestFile(const std::string& name, const DigestAlgorithm& algorithm, ReadAhead& ahead,
                      std::vector<std::uint8_t>& buffer) {
  FileDigest result;
  FileReader reader;
  if (!reader.Open(name, result.error_number)) return result;
  Hasher hasher = algorithm.prototype();
  const auto update = [&hasher](const std::uint8_t* data, std::size_t length) {
    Update(hasher, data, length);
  };
  if (!ahead.Begin(reader)) {
    if (ReadRestChunks(reader, buffer, update, result.error_number)) result.digest = Finish(hasher);
    return result;
  }
  for (;;) {
    const ReadAhead::Chunk chunk = ahead.Next();
    if (chunk.size > 0) Update(hasher, chunk.data, chunk.size);
    if (chunk.error_number != 0) {
      result.error_number = chunk.error_number;
      return result;
    }
    if (chunk.last) break;
  }
  result.digest = Finish(hasher);
  return result;
}

}  // namespace brevimo_tool
