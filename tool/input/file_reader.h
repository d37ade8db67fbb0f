// Files streamed in large chunks into the caller's buffers, through the
// descriptor they were opened and examined with. A file named "-" is
// standard input.
#ifndef BREVIMO_TOOL_INPUT_FILE_READER_H_
#define BREVIMO_TOOL_INPUT_FILE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tool/system/descriptors.h"

namespace brevimo_tool {

// FileReader reads one file ("-": standard input) a chunk at a time, into
// buffers the caller chooses for each read. It may be handed from thread to
// thread, but is used by one at a time.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader() { Close(); }
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Open opens |name| ("-": standard input) with OpenInput. False, with
  // |error_number| set, when it cannot be opened.
  bool Open(const std::string& name, int& error_number);

  // Adopt takes over |input|, open and examined; |input| is left closed.
  void Adopt(OpenedInput& input);

  // Read fills |buffer| with up to |capacity| bytes, fewer only at the end
  // of the file (the read then closes it), and sets |count|. A regular file
  // ends where a read comes short once it gave the size it had when it was
  // opened: no read is spent to find its end. False, with |error_number|
  // set, when a read failed (|count| bytes were read before it; the file
  // is closed). REQUIRES: open, not at the end; |capacity| > 0.
  bool Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& count, int& error_number);

  // at_end tells whether the whole file has been read.
  bool at_end() const { return at_end_; }

  // kind is what the file is (InputKind), and size its size when kRegular.
  InputKind kind() const { return input_.kind; }
  std::uint64_t size() const { return input_.size; }

  // Close closes the file (never standard input) before its end.
  void Close() { CloseInput(input_); }

 private:
  OpenedInput input_;
  std::uint64_t read_ = 0;  // bytes read so far
  bool at_end_ = false;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_FILE_READER_H_
