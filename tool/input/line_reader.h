// Checksum lists read line by line, whatever their size.
#ifndef BREVIMO_TOOL_LINE_READER_H_
#define BREVIMO_TOOL_LINE_READER_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace brevimo_tool {

// LineReader reads a file ("-": standard input) one line at a time through
// a buffer of its own, so that memory holds the longest line and no more,
// whatever the size of the file. Lines may hold any byte but "\n", NUL
// included.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Open opens |name| for reading. False, with |error_number| set, when it
  // cannot be opened.
  bool Open(const std::string& name, int& error_number);

  // Next sets |line| to the next line without its "\n" (the last line may
  // lack one). False at the end of the file, or when a read failed: then
  // failed() tells, and the partial line is dropped.
  bool Next(std::string& line);
  bool failed() const { return failed_; }

 private:
  std::FILE* stream_ = nullptr;  // closed at the end unless standard input
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread bytes of buffer_ are [begin_, end_)
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_LINE_READER_H_
