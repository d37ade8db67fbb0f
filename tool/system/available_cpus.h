// The number of CPUs the process may use: the digest commands' default
// number of jobs.
#ifndef BREVIMO_TOOL_SYSTEM_AVAILABLE_CPUS_H_
#define BREVIMO_TOOL_SYSTEM_AVAILABLE_CPUS_H_

#include <cstddef>

namespace brevimo_tool {

// AvailableCpus returns how many CPUs the process may run on: those of its
// affinity mask where the system has one (Linux, Windows), else the CPUs of
// the machine; at least 1.
std::size_t AvailableCpus();

}  // namespace brevimo_tool

#endif  // BREVIMO_TOOL_SYSTEM_AVAILABLE_CPUS_H_
