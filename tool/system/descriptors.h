// The descriptors the tool reads through, where platforms differ: standard
// streams found closed at start, inputs opened and examined with one path
// lookup, and the reads of pipes and FIFOs. Keys and secrets are read
// through the file layer instead (files/secret_read.h).
#ifndef BREVIMO_TOOL_SYSTEM_DESCRIPTORS_H_
#define BREVIMO_TOOL_SYSTEM_DESCRIPTORS_H_

#include <cstddef>
#include <cstdint>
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

// InputKind is what an opened input is, as far as reading it goes.
enum class InputKind {
  kRegular,    // a regular file with bytes in it: its size is known
  kImmediate,  // its reads wait for no other program: a regular file of no
               // size (empty, or made as it is read, as Linux's /proc), or a
               // directory, whose read fails
  kStream,     // a pipe, FIFO, terminal or other device: a read may wait for
               // a writer
};

// OpenedInput is an input open for reading, and what its descriptor is.
struct OpenedInput {
  int descriptor = -1;
  InputKind kind = InputKind::kStream;
  std::uint64_t size = 0;  // kRegular: its size when it was opened
  bool fifo = false;       // a FIFO, opened before its writer came
  bool owned = false;      // opened here (not standard input): closed at the end
};

// StandardInput is standard input as an OpenedInput, not examined: a
// stream, never closed.
OpenedInput StandardInput();

// OpenInput opens the file named |utf8_name| for reading and examines the
// descriptor: one path lookup. The open never waits (a FIFO's for its
// writer); a FIFO is then made to wait in ReadInput, as a blocking open
// would have. The descriptor is above the standard streams' and not
// inherited. False, with |error_number| set (ENOENT, EACCES, EMFILE...),
// when it cannot be opened.
bool OpenInput(const std::string& utf8_name, OpenedInput& input, int& error_number);

// ReadInput reads up to |capacity| bytes (at least 1) into |buffer| with
// one read, retried when interrupted, and returns how many; 0 at the end.
// A read of a FIFO waits first until its writer came, and an input opened
// by OpenInput whose read would not wait is made to. -1 on failure, with
// |error_number| set.
long ReadInput(OpenedInput& input, void* buffer, std::size_t capacity, int& error_number);

// CloseInput closes |input| when it was opened by OpenInput, and marks it
// closed.
void CloseInput(OpenedInput& input);

// OutOfDescriptors tells whether an open failed for want of a descriptor,
// the process's (EMFILE) or the system's (ENFILE): it may succeed once
// another file closes.
bool OutOfDescriptors(int error_number);

// DescriptorsFree returns how many more descriptors the process may open:
// its limit (the soft one) less those open, counted one by one where the
// limit is low (kCountedLimit or less). Above, half the limit: a run holds
// far fewer than that before it starts.
inline constexpr std::size_t kCountedLimit = 256;
std::size_t DescriptorsFree();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_DESCRIPTORS_H_
