// The program's arguments in UTF-8, whatever the platform.
#ifndef BREVIMO_TOOL_SYSTEM_PROGRAM_ARGUMENTS_H_
#define BREVIMO_TOOL_SYSTEM_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace brevimo_tool {

// CommandLineArguments returns the arguments after the program name, in
// UTF-8 (on Windows read from the wide command line, whatever the code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_PROGRAM_ARGUMENTS_H_
