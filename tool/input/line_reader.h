// Checksum lists read line by line, whatever their size.
#ifndef BREVIMO_TOOL_INPUT_LINE_READER_H_
#define BREVIMO_TOOL_INPUT_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <string>

#include "tool/system/descriptors.h"

namespace brevimo_tool {

// LineReader reads a file ("-": standard input) one line at a time through
// a buffer of its own, so that memory holds one line of at most
// kMaxLineBytes and no more, whatever the size of the file. Lines may hold
// any byte but "\n", NUL included. Each read takes what the file has, so
// that the lines of a pipe are read as they come.
class LineReader {
 public:
  // Longer than any line that names a file one could open (a path of the
  // longest kind, escaped); a longer line is skipped.
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

  LineReader() = default;
  ~LineReader() { CloseInput(input_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Open opens |name| ("-": standard input) for reading, with OpenInput.
  // False, with |error_number| set, when it cannot be opened (ENOMEM when
  // not even a small buffer can be had).
  bool Open(const std::string& name, int& error_number);

  // stream tells whether its reads may wait for a writer (standard input,
  // a pipe, a FIFO, a terminal).
  bool stream() const { return input_.kind == InputKind::kStream; }

  // Line is what Next found.
  enum class Line {
    kLine,     // a line, in |line|
    kTooLong,  // a line longer than kMaxLineBytes (or than memory allows),
               // skipped to its end; |line| is empty
    kEnd,      // the end of the file, or a failed read: then failed() tells,
               // and the partial line is dropped
  };

  // Next reads the next line into |line|, without its "\n" (the last line
  // may lack one).
  Line Next(std::string& line);
  bool failed() const { return failed_; }

 private:
  // Fill reads more into the buffer; false at the end or on failure.
  bool Fill();

  OpenedInput input_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t begin_ = 0;  // the unread bytes of buffer_ are [begin_, end_)
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_LINE_READER_H_
