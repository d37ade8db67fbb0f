// Reading keys and secrets whole, through the file layer's reads for
// secrets.
#include "tool/input/whole_file.h"

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "files/file_error.h"
#include "files/secret_read.h"

namespace brevimo_tool {

std::optional<std::string> ReadWholeFile(const std::string& name, std::size_t limit,
                                         std::string& error,
                                         std::optional<FileIdentity>* identity) {
  // Both branches cap the read at limit, so an oversized input ends as kTooLarge.
  brevimo_files::Result<brevimo_files::Secret> read =
      name == "-" ? brevimo_files::ReadSecretFromStandardInput(limit)
                  : brevimo_files::ReadSecret(name, limit);
  if (!read) {
    // Example: with limit 65536, an oversized file reads "name: larger than 65536 bytes"; every
    // other error uses its own message.
    error = read.error() == brevimo_files::FileError::kTooLarge
                ? name + ": larger than " + std::to_string(limit) + " bytes"
                : name + ": " + read.error().message();
    return std::nullopt;
  }
  // identity is written only on success; on failure it keeps whatever the caller had stored.
  if (identity != nullptr) *identity = read->identity();
  return read->TakeBytes();
}

std::optional<std::string> ReadSecretFile(const std::string& name, std::string& error,
                                          std::optional<FileIdentity>* identity) {
  std::optional<std::string> text = ReadWholeFile(name, kSecretFileLimit, error, identity);
  if (!text) return std::nullopt;
  // "\n" goes before "\r", so "abc\r\n" becomes "abc", while "abc\n\n" loses one "\n" and stays
  // "abc\n".
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!text->empty() && text->back() == '\r') text->pop_back();
  // Emptiness is checked after trimming, so a file holding only "\r\n" is refused as an empty
  // secret.
  if (text->empty()) {
    error = name + ": the secret is empty";
    return std::nullopt;
  }
  return text;
}

}  // namespace brevimo_tool
