// Non-dumpable on Linux; nothing elsewhere.
#include "tool/system/private_memory.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace brevimo_tool {

#if defined(__linux__)

// The prctl result is not checked here; MemoryIsPrivate reads the flag back instead.
void KeepMemoryPrivate() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

bool MemoryIsPrivate() { return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0; }

bool CanKeepMemoryPrivate() { return true; }

#else

// Elsewhere this does nothing, and both queries below report false.
void KeepMemoryPrivate() {}

bool MemoryIsPrivate() { return false; }

bool CanKeepMemoryPrivate() { return false; }

#endif

}  // namespace brevimo_tool
