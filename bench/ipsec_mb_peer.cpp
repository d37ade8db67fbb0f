// libipsec-mb's multi-buffer SHA-256, run as a peer through its public job
// API (intel-ipsec-mb.h): each message a job, submitted to the manager for
// this CPU's instruction set, which hashes the jobs in its lanes; flushed at
// the end. Built into the benchmark program only, where CMake finds the
// library; the engines never link it.
#include <intel-ipsec-mb.h>

#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "many_messages_bench.h"

namespace brevimo_bench {
namespace {

namespace crypto = brevimo::crypto;

enum class Manager { kSse, kAvx2, kAvx512 };

// Run hashes every message of the load as a job; false on a failed job.
bool Run(IMB_MGR* manager, const std::vector<std::uint8_t>& bytes, const ManyMessages& load,
         std::vector<crypto::Sha256Digest>& digests) {
  bool ok = true;
  const auto check = [&](const IMB_JOB* done) {
    if (done->status != IMB_STATUS_COMPLETED) ok = false;
  };
  for (std::size_t i = 0; i < load.count; ++i) {
    IMB_JOB* job = IMB_GET_NEXT_JOB(manager);
    job->cipher_mode = IMB_CIPHER_NULL;
    job->cipher_direction = IMB_DIR_ENCRYPT;
    job->chain_order = IMB_ORDER_HASH_CIPHER;
    job->hash_alg = IMB_AUTH_SHA_256;
    job->src = bytes.data() + i * load.length;
    job->hash_start_src_offset_in_bytes = 0;
    job->msg_len_to_hash_in_bytes = load.length;
    job->auth_tag_output = digests[i].data();
    job->auth_tag_output_len_in_bytes = crypto::kSha256DigestSize;
    for (IMB_JOB* done = IMB_SUBMIT_JOB_NOCHECK(manager); done != nullptr;
         done = IMB_GET_COMPLETED_JOB(manager)) {
      check(done);
    }
  }
  for (IMB_JOB* done = IMB_FLUSH_JOB(manager); done != nullptr; done = IMB_FLUSH_JOB(manager)) {
    check(done);
  }
  return ok;
}

void IpsecMb(benchmark::State& state, Manager kind, bool sha_extensions, ManyMessages load) {
  IMB_MGR* manager = alloc_mb_mgr(sha_extensions ? 0 : IMB_FLAG_SHANI_OFF);
  if (manager == nullptr) {
    state.SkipWithError("alloc_mb_mgr failed");
    return;
  }
  switch (kind) {
    case Manager::kSse:
      init_mb_mgr_sse(manager);
      break;
    case Manager::kAvx2:
      init_mb_mgr_avx2(manager);
      break;
    case Manager::kAvx512:
      init_mb_mgr_avx512(manager);
      break;
  }
  const std::vector<std::uint8_t> bytes = MessageBytes(load);
  std::vector<crypto::Sha256Digest> digests(load.count);
  // The peer must compute what we do before its time counts.
  std::vector<crypto::Sha256Digest> expected(load.count);
  for (std::size_t i = 0; i < load.count; ++i) {
    expected[i] = crypto::sha256_bytes(bytes.data() + i * load.length, load.length);
  }
  if (imb_get_errno(manager) != 0 || !Run(manager, bytes, load, digests) || digests != expected) {
    state.SkipWithError("libipsec-mb gave no or wrong digests");
    free_mb_mgr(manager);
    return;
  }
  for (auto _ : state) {
    Run(manager, bytes, load, digests);
    benchmark::DoNotOptimize(digests.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(load.count * load.length));
  free_mb_mgr(manager);
}

}  // namespace

std::string RegisterIpsecMbBenchmarks(bool sha_extensions) {
  const std::uint64_t features = imb_get_feature_flags();
  const struct {
    Manager kind;
    const char* name;
    std::uint64_t needs;
  } kManagers[] = {
      {Manager::kSse, "ipsec-mb-sse", IMB_CPUFLAGS_SSE},
      {Manager::kAvx2, "ipsec-mb-avx2", IMB_CPUFLAGS_AVX2},
      {Manager::kAvx512, "ipsec-mb-avx512", IMB_CPUFLAGS_AVX512},
  };
  for (const auto& manager : kManagers) {
    if ((features & manager.needs) != manager.needs) continue;
    for (const ManyMessages& load : kManyMessageLoads) {
      benchmark::RegisterBenchmark((std::string(load.name) + "/" + manager.name).c_str(), IpsecMb,
                                   manager.kind, sha_extensions, load);
    }
  }
  return imb_get_version_str();
}

}  // namespace brevimo_bench
