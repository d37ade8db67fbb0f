// Wiping moved to tool/common/wipe.h. This name stays only for the reads of
// keys and secrets that are moving onto the file layer (input/whole_file.cpp)
// and goes with them.
#ifndef BREVIMO_TOOL_INPUT_WIPE_H_
#define BREVIMO_TOOL_INPUT_WIPE_H_

#include "tool/common/wipe.h"

#endif  // BREVIMO_TOOL_INPUT_WIPE_H_
