// The checksum list reader and the quoting of names in messages, on
// arbitrary input: no crash, every line the writer makes reads back as the
// digest and the name it was made from, and a quoted name holds no
// character that would not print.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "brevimo/crypto.h"
#include "fuzz_check.h"
#include "tool/checksums/checksum_list.h"
#include "tool/checksums/name_quoting.h"

using brevimo_tool::ChecksumEntry;
using brevimo_tool::ChecksumListParser;
using brevimo_tool::DigestLineFormat;
using brevimo_tool::ListLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  DigestLineFormat format;
  format.tag = input.ConsumeBool();
  format.binary = !format.tag && input.ConsumeBool();
  brevimo::crypto::Sha256Digest digest{};
  input.ConsumeData(digest.data(), digest.size());
  const std::string name = input.ConsumeRandomLengthString(256);
  const std::string list = input.ConsumeRemainingBytesAsString();

  // Any text, line by line, as a list.
  ChecksumListParser parser("SHA256");
  ChecksumEntry entry;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    parser.Parse(std::string_view(list).substr(start, end - start), entry);
    start = end + 1;
  }

  // A name ends at a NUL byte in a list, and an empty one names no file.
  if (!name.empty() && name.find('\0') == std::string::npos) {
    std::string line = brevimo_tool::FormatDigestLine("SHA256", digest, name, format);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    line.pop_back();
    ChecksumListParser fresh("SHA256");
    ChecksumEntry back;
    FUZZ_CHECK(fresh.Parse(line, back) == ListLine::kEntry);
    FUZZ_CHECK(back.digest == digest);
    FUZZ_CHECK(back.name == name);
  }

  for (const char c : brevimo_tool::QuoteName(name)) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7f);
  }
  return 0;
}
