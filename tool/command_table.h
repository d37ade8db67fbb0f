// brevimo itself: the group of every command, its help and its table of
// commands (command_table.cpp), which main.cpp runs.
#ifndef BREVIMO_TOOL_COMMAND_TABLE_H_
#define BREVIMO_TOOL_COMMAND_TABLE_H_

#include "tool/cli/command.h"

namespace brevimo_tool {

extern const Command kBrevimo;  // brevimo

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_COMMAND_TABLE_H_
