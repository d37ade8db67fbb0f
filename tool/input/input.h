// Reading the tool's inputs: files streamed in large chunks (all at once, or
// a chunk at a time into the caller's buffers), checksum lists line by line,
// small files (keys, secrets) read whole, and one line of standard input. A
// file named "-" is standard input.
#ifndef BREVIMO_TOOL_INPUT_H_
#define BREVIMO_TOOL_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brevimo_tool {

// Large reads keep the per-call cost small beside hashing; the buffer is
// allocated once and reused, so memory stays flat whatever the file size.
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Secrets, keys and lines are small; anything larger is a mistake (a wrong
// file), refused before it fills memory.
inline constexpr std::size_t kSecretFileLimit = std::size_t{64} << 10;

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

// ErrorText returns the system's text for an errno value ("No such file or
// directory"). The last text is kept: a run that fails the same way on
// many files looks it up once.
const std::string& ErrorText(int error_number);

// ClosedStandardInputError returns the message that ends a run which read
// standard input though it was closed when the program started, as
// sha256sum ends it ("standard input: Bad file descriptor"); "" when
// standard input was open.
std::string ClosedStandardInputError();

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

// ReadWholeFile returns the bytes of |name| ("-": standard input). Fails,
// with |error| set to "<name>: <reason>", when the file cannot be read or
// holds more than |limit| bytes. With a limit of at most kSecretFileLimit
// the file is taken for a secret: the caller wipes the result when done
// with it (wipe.h), and no other copy is left.
std::optional<std::string> ReadWholeFile(const std::string& name, std::size_t limit,
                                         std::string& error);

// ReadSecretFile returns a secret file's text with one trailing line end
// ("\n" or "\r\n") removed. Fails like ReadWholeFile, and on an empty secret.
std::optional<std::string> ReadSecretFile(const std::string& name, std::string& error);

// ReadLine returns one line of standard input without its line end ("\n"
// or "\r\n"); nothing after the line is read. When standard input is a
// terminal it first writes |prompt| to standard error and reads with echo
// off (the typed text is a secret); Ctrl-C there puts the echo back before
// the program ends (HiddenInput). Fails, with |error| set, at the end of
// input before any character, or on a line longer than kSecretFileLimit.
// The caller wipes the line when done with it (wipe.h).
std::optional<std::string> ReadLine(const char* prompt, std::string& error);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_INPUT_H_
