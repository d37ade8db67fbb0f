// Keeping the tool's memory from other processes while it holds a secret:
// on Linux the process is made non-dumpable, so that no other process of
// the same user may attach to it or read its memory (ptrace, /proc/PID/mem)
// and no core file is written. Other platforms have no such switch for a
// program to set on itself; there nothing is done.
#ifndef BREVIMO_TOOL_SYSTEM_PRIVATE_MEMORY_H_
#define BREVIMO_TOOL_SYSTEM_PRIVATE_MEMORY_H_

namespace brevimo_tool {

// KeepMemoryPrivate makes the process non-dumpable where the platform can
// (Linux: prctl(PR_SET_DUMPABLE, 0)), for the rest of its run. Call it
// before a secret is read or made. Harmless when called again, or where the
// platform cannot.
void KeepMemoryPrivate();

// MemoryIsPrivate tells whether KeepMemoryPrivate took effect: false where
// the platform has no such switch.
bool MemoryIsPrivate();

// CanKeepMemoryPrivate tells whether this platform has the switch.
bool CanKeepMemoryPrivate();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_PRIVATE_MEMORY_H_
