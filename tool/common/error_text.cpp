// The texts of the system's errors.
#include "tool/common/error_text.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "tool/system/descriptors.h"

namespace brevimo_tool {

// The last number and its text are kept in static state. The reference returned stays valid until
// a call with another number. The empty-text test makes the first call look up even the number 0.
const std::string& ErrorText(int error_number) {
  static int last_number = 0;
  static std::string last_text;
  if (last_text.empty() || error_number != last_number) {
    last_text = std::generic_category().message(error_number);
    last_number = error_number;
  }
  return last_text;
}

std::string ClosedStandardInputError() {
  return StandardInputClosed() ? "standard input: " + ErrorText(EBADF) : "";
}

}  // namespace brevimo_tool
