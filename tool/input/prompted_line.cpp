// Reading one line of standard input, hidden when typed at a terminal.
#include "tool/input/prompted_line.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "tool/common/error_text.h"
#include "tool/common/wipe.h"
#include "tool/input/whole_file.h"
#include "tool/terminal/hidden_input.h"
#include "tool/terminal/standard_streams.h"

namespace brevimo_tool {

std::optional<std::string> ReadLine(const char* prompt, std::string& error) {
  std::optional<HiddenInput> hidden;
  if (IsTerminal(stdin)) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    hidden.emplace();  // restores the echo at the end, or on Ctrl-C
  }

  std::string line;
  line.reserve(kSecretFileLimit);  // no reallocation leaves a copy of the secret behind
  bool any = false;
  bool too_long = false;
  errno = 0;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    any = true;
    if (c == '\n') break;
    if (line.size() == kSecretFileLimit) {
      too_long = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  const int read_error = std::ferror(stdin) != 0 ? (errno != 0 ? errno : EIO) : 0;

  if (hidden && hidden->active()) {
    hidden.reset();
    std::fputc('\n', stderr);  // the Enter that was not echoed
  }
  if (too_long) {
    error =
        "the line on standard input is longer than " + std::to_string(kSecretFileLimit) + " bytes";
    Wipe(line);
    return std::nullopt;
  }
  if (read_error != 0) {
    // A closed standard input, for one: named as sha256sum names it.
    error = "standard input: " + ErrorText(read_error);
    Wipe(line);
    return std::nullopt;
  }
  if (!any) {
    error = "nothing on standard input";
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace brevimo_tool
