// Files streamed in large chunks: all at once, or a chunk at a time into
// the caller's buffers. A file named "-" is standard input.
#ifndef BREVIMO_TOOL_FILE_READER_H_
#define BREVIMO_TOOL_FILE_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace brevimo_tool {

// ReadFileChunks reads the file |name| ("-": standard input) to its end
// through |buffer|, handing each chunk to |consume|. On failure returns
// false with the errno value in |error_number| (ENOENT, EISDIR, ...);
// chunks read before a read error have been consumed.
bool ReadFileChunks(const std::string& name, std::vector<std::uint8_t>& buffer,
                    const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                    int& error_number);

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

  // Open opens |name|. False, with |error_number| set, when it cannot be
  // opened.
  bool Open(const std::string& name, int& error_number);

  // Read reads into |buffer| up to |capacity| bytes, fewer only at the end
  // of the file (the read then closes it), and sets |count|. False, with
  // |error_number| set, when a read failed (|count| bytes were read before
  // it). REQUIRES: open, not at the end.
  bool Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& count, int& error_number);

  // at_end tells whether the whole file has been read.
  bool at_end() const { return at_end_; }

  // Close closes the file (never standard input) before its end.
  void Close();

 private:
  std::FILE* stream_ = nullptr;
  bool at_end_ = false;
};

// ReadRestChunks reads the rest of the file open in |reader| (which may be
// at its end) through |buffer|, as ReadFileChunks does.
bool ReadRestChunks(FileReader& reader, std::vector<std::uint8_t>& buffer,
                    const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                    int& error_number);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_FILE_READER_H_
