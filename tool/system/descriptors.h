// The descriptors the tool reads through, where platforms differ: files
// opened for reading off the standard streams' descriptors, standard
// streams found closed at start, the number of files the process may still
// open, and what kind of file a name is.
#ifndef BREVIMO_TOOL_DESCRIPTORS_H_
#define BREVIMO_TOOL_DESCRIPTORS_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace brevimo_tool {

// ReserveStandardDescriptors fills each of descriptors 0, 1 and 2 found
// closed with a placeholder open the wrong way (standard input for writing,
// the others for reading), so that no file opened later lands there and a
// read or write of the closed stream fails with EBADF, as it would have.
// Call it first thing, once. Nothing to do on Windows.
void ReserveStandardDescriptors();

// StandardInputClosed and StandardOutputClosed tell whether standard input,
// or output, was closed when the program started (as seen by
// ReserveStandardDescriptors).
bool StandardInputClosed();
bool StandardOutputClosed();

// OpenForReading opens the file named |utf8_name| for reading in binary
// mode, on a descriptor above the standard streams' and not inherited by
// child processes. Null on failure, with |error_number| set.
std::FILE* OpenForReading(const std::string& utf8_name, int& error_number);

// DescriptorsLeft returns how many more files the process may open: its
// limit less the descriptors already open, measured now. A large number
// when the limit is far above anything the tool would open.
std::size_t DescriptorsLeft();

// FileKind is what a name is, as far as reading it goes.
enum class FileKind {
  kRegular,   // a regular file with bytes in it
  kSizeless,  // a regular file that shows no size: empty, or made as it
              // is read (Linux's /proc)
  kOther,     // a pipe, FIFO, device, directory...: its open may block
  kMissing,   // it is not there, or cannot be reached: no open would do
  kUnknown,   // it cannot be examined; opening it tells why
};

// KindOfFile tells what |utf8_name| names, following symbolic links. It
// never opens it. For kMissing it sets |error_number| to the errno value
// that an open would meet (ENOENT, EACCES, ENAMETOOLONG...).
FileKind KindOfFile(const std::string& utf8_name, int& error_number);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_DESCRIPTORS_H_
