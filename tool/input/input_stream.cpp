// Opening the tool's inputs.
#include "tool/input/input_stream.h"

#include <cstdio>
#include <string>

#include "tool/system/descriptors.h"

namespace brevimo_tool {

InputStream OpenInputStream(const std::string& name, int& error_number) {
  if (name == "-") return InputStream(stdin);
  InputStream stream(OpenForReading(name, error_number));
  // A null stream is returned as it is; the caller tests it and reads error_number.
  if (!stream) return stream;
  // Without a stream buffer, fread fills the caller's buffer directly.
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  return stream;
}

}  // namespace brevimo_tool
