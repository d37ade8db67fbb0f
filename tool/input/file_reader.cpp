// Reading files in large chunks.
#include "tool/input/file_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tool/system/descriptors.h"

namespace brevimo_tool {

FileReader::FileReader(FileReader&& other) noexcept
    : input_(other.input_), read_(other.read_), at_end_(other.at_end_) {
  // The moved-from reader gets an empty OpenedInput, so its own Close (and destructor) cannot
  // close the descriptor it handed over.
  other.input_ = OpenedInput();
}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    // The descriptor this reader already holds is closed first; overwriting input_ without it
    // would leak that descriptor.
    Close();
    input_ = other.input_;
    read_ = other.read_;
    at_end_ = other.at_end_;
    other.input_ = OpenedInput();
  }
  return *this;
}

bool FileReader::Open(const std::string& name, int& error_number) {
  Close();
  OpenedInput input = StandardInput();
  // "-" skips OpenInput and keeps StandardInput. A name that cannot be opened returns false before
  // Adopt, so the reader stays closed after the Close above.
  if (name != "-" && !OpenInput(name, input, error_number)) return false;
  Adopt(input);
  return true;
}

void FileReader::Adopt(OpenedInput& input) {
  Close();
  input_ = input;
  // Resetting the caller's input leaves this reader the only owner of the descriptor.
  input = OpenedInput();
  // Each adopted file starts its count from zero, because the end test in Read compares read_ with
  // this file's size.
  read_ = 0;
  at_end_ = false;
}

bool FileReader::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& count,
                      int& error_number) {
  count = 0;
  while (count < capacity) {
    const long got = ReadInput(input_, buffer + count, capacity - count, error_number);
    // A negative result is a failed read: the file is closed and count keeps the bytes read before
    // it.
    if (got < 0) {
      Close();
      return false;
    }
    if (got == 0) {
      at_end_ = true;
      break;
    }
    count += static_cast<std::size_t>(got);
    read_ += static_cast<std::uint64_t>(got);
    // A regular file's read comes short only at its end (a pipe's may
    // come short at any time).
    if (input_.kind == InputKind::kRegular && count < capacity && read_ >= input_.size) {
      at_end_ = true;
      break;
    }
  }
  if (at_end_) Close();
  return true;
}

}  // namespace brevimo_tool
