// Hashing one file into a result record.
#include "file_digest.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "brevimo/crypto.h"
#include "input.h"

namespace brevimo_tool {

DigestAlgorithm DigestAlgorithm::Sha256() {
  return DigestAlgorithm("SHA256", brevimo::crypto::Sha256());
}

DigestAlgorithm DigestAlgorithm::HmacSha256(const std::uint8_t* key, std::size_t key_length) {
  return DigestAlgorithm("HMAC-SHA256", brevimo::crypto::HmacSha256(key, key_length));
}

FileDigest DigestFile(const std::string& name, const DigestAlgorithm& algorithm,
                      std::vector<std::uint8_t>& buffer) {
  FileDigest result;
  // Each call hashes into its own hasher, started from the algorithm's prototype. std::visit
  // dispatches to whichever hash type the variant holds.
  DigestAlgorithm::Hasher hasher = algorithm.prototype();
  const bool read = ReadFileChunks(
      name, buffer,
      [&hasher](const std::uint8_t* data, std::size_t length) {
        std::visit([data, length](auto& running) { running.update(data, length); }, hasher);
      },
      result.error_number);
  // The digest is computed only when the whole file was read. On failure, |result| keeps the
  // error_number set by ReadFileChunks and a default digest.
  if (read) result.digest = std::visit([](auto& running) { return running.finish(); }, hasher);
  return result;
}

}  // namespace brevimo_tool
