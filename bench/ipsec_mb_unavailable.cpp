// Stand-in for ipsec_mb_peer.cpp where libipsec-mb was not found: its rows
// are simply absent.
#include <string>

#include "many_messages_bench.h"

namespace brevimo_bench {

std::string RegisterIpsecMbBenchmarks(bool /*sha_extensions*/) { return ""; }

}  // namespace brevimo_bench
