// The program's arguments, on each platform.
#include "tool/system/program_arguments.h"

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>  // needs windows.h first

#include "files/windows_text.h"
#endif

namespace brevimo_tool {

#if defined(_WIN32)

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  // Element 0 of the split wide command line is the program name, so copying starts at 1.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // When splitting fails, the narrow argv in the current code page is used instead.
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 1; i < count; ++i) args.push_back(brevimo_files::NarrowToUtf8(wide[i]));
  // The array is one block, freed only after every string has been copied out.
  LocalFree(wide);
  return args;
}

#else  // POSIX

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With argc 0 there is no program name, and the range from argv to argv is empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

}  // namespace brevimo_tool
