// Speed of the engines' hash primitives beside OpenSSL 3, in the same run.
//
// Every benchmark of ours has an "openssl" twin doing the same work; after
// the usual table a second one gives, for each pair, OpenSSL's time divided
// by ours (above 1 means we are faster), and for each compression path the
// PBKDF2 efficiency: twice the time of one block in bulk hashing over the
// time of one PBKDF2 iteration (two compressions), 1.0 being the limit.
//
// The many-message rows (many_messages_bench.cpp) hash 16 x 64 KiB,
// 1024 x 4 KiB and 16 x 64 B with the many-message API, in one thread;
// OpenSSL's twin hashes the same messages one after another. Where
// libipsec-mb is built in, its multi-buffer SHA-256 runs the same loads, and
// a third table gives its time over ours for the manager whose CPU features
// match the path's. A fourth gives, for each path, the time of PBKDF2 with a
// 64-byte output (two blocks, derived in parallel lanes) over the 32-byte
// one.
//
// The hash rows run once per compression path named by --sha256_paths=LIST
// (names as BREVIMO_SHA256_PATH takes them, comma-separated; default:
// "auto"). For the one-message rows "auto" is the path chosen
// automatically; for the many-message rows it is the two paths the dispatch
// chooses between, the automatic many-message path and the automatic
// one-message path. Each row is named after its path. Compare a path only
// with an OpenSSL that uses the same CPU features: OpenSSL reads
// OPENSSL_ia32cap when it starts, so the rows without the SHA extensions
// come from a second process (scripts/run-bench runs both), which also
// passes --peer_sha_extensions=off to keep libipsec-mb off them.
//
// Without --benchmark_repetitions on the command line each benchmark runs 5
// times, the repetitions of all benchmarks randomly interleaved (so a drift of
// the clock speed does not favour one side of a pair), and the ratios use the
// medians of the CPU time (the machine is shared: time spent descheduled is
// not the code's).
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "brevimo/crypto.h"
#include "brevimo/secure_auth_engine.h"
#include "engines/common/settings.h"
#include "engines/sha256/sha256_internal.h"
#include "many_messages_bench.h"

namespace {

namespace crypto = brevimo::crypto;
namespace internal = brevimo::crypto::internal;
using brevimo::SecureAuthEngine;

constexpr std::int64_t kPbkdf2Iterations = 100000;

std::vector<std::uint8_t> Filled(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + 31 * i);
  }
  return bytes;
}

// ForcePath forces |path| for one benchmark; it reports an error, and the
// benchmark stops, when the path is not available here.
bool ForcePath(benchmark::State& state, internal::Sha256Path path) {
  if (internal::Sha256ForcePath(path)) return true;
  state.SkipWithError("this compression path is not available here");
  return false;
}

// --- SHA-256 ---------------------------------------------------------------

void Sha256Ours(benchmark::State& state, internal::Sha256Path path) {
  if (!ForcePath(state, path)) return;
  const auto data = Filled(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    crypto::Sha256Digest digest = crypto::sha256_bytes(data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  internal::Sha256ClearForcedPath();
}

void Sha256OpenSsl(benchmark::State& state) {
  const auto data = Filled(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kBulkBytes = 1 << 20;

BENCHMARK(Sha256OpenSsl)->Name("sha256/openssl")->Arg(64)->Arg(1024)->Arg(kBulkBytes);

// --- HMAC-SHA-256: 36-byte key (the session key's length), 64-byte message --

void HmacOurs(benchmark::State& state, internal::Sha256Path path) {
  if (!ForcePath(state, path)) return;
  const auto key = Filled(36, 2);
  const auto message = Filled(64, 3);
  for (auto _ : state) {
    crypto::Sha256Digest mac =
        crypto::hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size());
    benchmark::DoNotOptimize(mac);
  }
  state.SetItemsProcessed(state.iterations());
  internal::Sha256ClearForcedPath();
}

void HmacOpenSsl(benchmark::State& state) {
  const auto key = Filled(36, 2);
  const auto message = Filled(64, 3);
  for (auto _ : state) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(),
         mac, &length);
    benchmark::DoNotOptimize(mac);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(HmacOpenSsl)->Name("hmac_sha256_36B_key_64B_msg/openssl");

// --- PBKDF2-HMAC-SHA-256, 100000 iterations; items are iterations ----------

void Pbkdf2Ours(benchmark::State& state, internal::Sha256Path path) {
  if (!ForcePath(state, path)) return;
  const std::string password = "MangoRiverDesks4815!";
  const auto salt = Filled(32, 4);
  for (auto _ : state) {
    crypto::Sha256Digest key =
        crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                   password.size(), salt.data(), salt.size(), kPbkdf2Iterations);
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations() * kPbkdf2Iterations);
  internal::Sha256ClearForcedPath();
}

void Pbkdf2OpenSsl(benchmark::State& state) {
  const std::string password = "MangoRiverDesks4815!";
  const auto salt = Filled(32, 4);
  for (auto _ : state) {
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), static_cast<int>(kPbkdf2Iterations),
                      EVP_sha256(), sizeof(key), key);
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations() * kPbkdf2Iterations);
}

BENCHMARK(Pbkdf2OpenSsl)->Name("pbkdf2_100000/openssl")->Unit(benchmark::kMillisecond);

// RegisterPathBenchmarks adds the hash rows of ours on |path|, named after it.
void RegisterPathBenchmarks(internal::Sha256Path path) {
  const std::string name = internal::Sha256PathName(path);
  benchmark::RegisterBenchmark(("sha256/" + name).c_str(), Sha256Ours, path)
      ->Arg(64)
      ->Arg(1024)
      ->Arg(kBulkBytes);
  benchmark::RegisterBenchmark(("hmac_sha256_36B_key_64B_msg/" + name).c_str(), HmacOurs, path);
  benchmark::RegisterBenchmark(("pbkdf2_100000/" + name).c_str(), Pbkdf2Ours, path)
      ->Unit(benchmark::kMillisecond);
}

// --- Session token: create, then verify -----------------------------------

void TokenOurs(benchmark::State& state) {
  for (auto _ : state) {
    const std::string token =
        SecureAuthEngine::create_session_token("dir_001", "DIREKTUR", "comp_77", 28800);
    brevimo::SessionPayload payload = SecureAuthEngine::verify_session_token(token);
    benchmark::DoNotOptimize(payload);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same token work with OpenSSL's HMAC in place of ours: build and sign
// the payload, then cut it, re-sign, compare, split and read the times.
std::string OpenSslHmacHex(const std::string& key, const std::string& message) {
  static const char kDigits[] = "0123456789abcdef";
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
  std::string hex(2 * length, '0');
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = kDigits[mac[i] >> 4];
    hex[2 * i + 1] = kDigits[mac[i] & 15];
  }
  return hex;
}

void TokenOpenSsl(benchmark::State& state) {
  for (auto _ : state) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::string payload = std::string("dir_001:DIREKTUR:comp_77:") + std::to_string(now) +
                                ":" + std::to_string(now + 28800);
    const std::string token =
        payload + "." + OpenSslHmacHex(brevimo::settings::SessionSigningKey(), payload);

    const std::size_t dot = token.find('.');
    const std::string signed_part = token.substr(0, dot);
    const std::string presented = token.substr(dot + 1);
    const std::string expected =
        OpenSslHmacHex(brevimo::settings::SessionSigningKey(), signed_part);
    brevimo::SessionPayload result;
    if (presented.size() == expected.size() &&
        CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      for (std::size_t colon; (colon = signed_part.find(':', start)) != std::string::npos;
           start = colon + 1) {
        fields.push_back(signed_part.substr(start, colon - start));
      }
      fields.push_back(signed_part.substr(start));
      result.user_id = fields[0];
      result.role = fields[1];
      result.company_id = fields[2];
      result.issued_at = std::strtoll(fields[3].c_str(), nullptr, 10);
      result.expires_at = std::strtoll(fields[4].c_str(), nullptr, 10);
      result.valid = true;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TokenOurs)->Name("session_token_create_verify/ours");
BENCHMARK(TokenOpenSsl)->Name("session_token_create_verify/openssl");

// --- One-time codes: verify with a window of one step either side ---------
// The code never matches, so every step of the window is computed: the
// worst case, and the same work on every iteration.

constexpr char kTotpSecret[] = "VELTAROBREVIMO27";
constexpr char kWrongCode[] = "abcdef";

void TotpOurs(benchmark::State& state) {
  for (auto _ : state) {
    bool ok = SecureAuthEngine::verify_totp_code(kTotpSecret, kWrongCode, 1, 30);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same codes with OpenSSL's HMAC: the step counter in decimal as the
// message, the last four MAC bytes big-endian modulo 10^6, six digits.
void TotpOpenSsl(benchmark::State& state) {
  const std::string secret = kTotpSecret;
  const std::string code = kWrongCode;
  for (auto _ : state) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    bool ok = false;
    for (std::int64_t i = -1; i <= 1; ++i) {
      const std::string message = std::to_string((now + 30 * i) / 30);
      unsigned char mac[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
      const std::uint32_t tail = std::uint32_t{mac[28]} << 24 | std::uint32_t{mac[29]} << 16 |
                                 std::uint32_t{mac[30]} << 8 | mac[31];
      std::string expected = std::to_string(tail % 1000000);
      expected.insert(0, 6 - expected.size(), '0');
      if (CRYPTO_memcmp(expected.data(), code.data(), 6) == 0) ok = true;
    }
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TotpOurs)->Name("totp_verify_window_1/ours");
BENCHMARK(TotpOpenSsl)->Name("totp_verify_window_1/openssl");

// RatioReporter prints the usual console table, then OpenSSL's time over
// ours for every "<name>/<kind>[/<size>]" run that has a
// "<name>/openssl[/<size>]" twin, and the PBKDF2 efficiency of every path
// that has both a bulk and a PBKDF2 row.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool peer_sha_extensions) : peer_sha_extensions_(peer_sha_extensions) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) {
        seconds_[run.run_name.str()] =
            run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }

  void Finalize() override {
    std::ostream& out = GetOutputStream();
    const char* ia32cap = std::getenv("OPENSSL_ia32cap");
    out << "\nOpenSSL "
        << (ia32cap != nullptr ? std::string("with OPENSSL_ia32cap=") + ia32cap
                               : std::string("with all its CPU features"))
        << "; CPU time, medians\n";
    char line[160];
    std::snprintf(line, sizeof(line), "%-44s %12s %12s %8s\n", "ratio (OpenSSL time / ours)",
                  "ours", "openssl", "ratio");
    out << line;
    // Sorted by name, so the pairs read in the same order however the runs
    // were interleaved.
    for (const auto& [name, ours] : seconds_) {
      const std::size_t kind_begin = name.find('/');
      if (kind_begin == std::string::npos) continue;
      const std::size_t kind_end = std::min(name.find('/', kind_begin + 1), name.size());
      const std::string kind = name.substr(kind_begin + 1, kind_end - kind_begin - 1);
      if (kind == "openssl" || kind.compare(0, 8, "ipsec-mb") == 0) continue;
      const std::string twin = name.substr(0, kind_begin) + "/openssl" + name.substr(kind_end);
      const auto found = seconds_.find(twin);
      if (found == seconds_.end()) continue;
      std::snprintf(line, sizeof(line), "%-44s %12s %12s %7.2fx\n", name.c_str(),
                    Human(ours).c_str(), Human(found->second).c_str(), found->second / ours);
      out << line;
    }

    PrintIpsecMbRatios(out);
    PrintPbkdf2LengthRatios(out);

    std::snprintf(line, sizeof(line), "\n%-44s %12s %12s %8s\n",
                  "PBKDF2 efficiency (2 x block / iteration)", "2 x block", "iteration", "ratio");
    out << line;
    for (const auto& [name, bulk] : seconds_) {
      const std::string prefix = "sha256/";
      const std::string suffix = "/" + std::to_string(kBulkBytes);
      if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      const std::string kind =
          name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
      const auto pbkdf2 = seconds_.find("pbkdf2_100000/" + kind);
      if (kind == "openssl" || pbkdf2 == seconds_.end()) continue;
      const double two_blocks = 2 * bulk / (kBulkBytes / 64);
      const double iteration = pbkdf2->second / kPbkdf2Iterations;
      std::snprintf(line, sizeof(line), "%-44s %12s %12s %8.3f\n", kind.c_str(),
                    Human(two_blocks).c_str(), Human(iteration).c_str(), two_blocks / iteration);
      out << line;
    }
    out << std::flush;
  }

 private:
  // PrintIpsecMbRatios gives libipsec-mb's time over ours for every
  // many-message row of a path that has a libipsec-mb manager with the same
  // CPU features.
  void PrintIpsecMbRatios(std::ostream& out) const {
    char line[160];
    bool header = false;
    for (const auto& [name, ours] : seconds_) {
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos || name.compare(0, 12, "sha256_many_") != 0) continue;
      const char* peer = brevimo_bench::IpsecMbPeerOf(name.substr(slash + 1), peer_sha_extensions_);
      if (peer == nullptr) continue;
      const auto found = seconds_.find(name.substr(0, slash + 1) + peer);
      if (found == seconds_.end()) continue;
      if (!header) {
        std::snprintf(line, sizeof(line), "\n%-44s %12s %12s %8s\n",
                      "ratio (libipsec-mb time / ours)", "ours", "ipsec-mb", "ratio");
        out << line;
        header = true;
      }
      std::snprintf(line, sizeof(line), "%-44s %12s %12s %7.2fx  (%s)\n", name.c_str(),
                    Human(ours).c_str(), Human(found->second).c_str(), found->second / ours, peer);
      out << line;
    }
  }

  // PrintPbkdf2LengthRatios gives, for each kind with both, the time of
  // PBKDF2 with a 64-byte output over the time with a 32-byte one.
  void PrintPbkdf2LengthRatios(std::ostream& out) const {
    char line[160];
    bool header = false;
    const std::string prefix = "pbkdf2_100000_64B/";
    for (const auto& [name, long_time] : seconds_) {
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string kind = name.substr(prefix.size());
      const auto short_time = seconds_.find("pbkdf2_100000/" + kind);
      if (short_time == seconds_.end()) continue;
      if (!header) {
        std::snprintf(line, sizeof(line), "\n%-44s %12s %12s %8s\n",
                      "PBKDF2 64-byte / 32-byte output", "64 bytes", "32 bytes", "ratio");
        out << line;
        header = true;
      }
      std::snprintf(line, sizeof(line), "%-44s %12s %12s %8.3f\n", kind.c_str(),
                    Human(long_time).c_str(), Human(short_time->second).c_str(),
                    long_time / short_time->second);
      out << line;
    }
  }

  // Human writes a time in seconds with a unit that keeps it readable.
  static std::string Human(double seconds) {
    char text[32];
    if (seconds >= 1e-3) {
      std::snprintf(text, sizeof(text), "%.3f ms", seconds * 1e3);
    } else if (seconds >= 1e-6) {
      std::snprintf(text, sizeof(text), "%.3f us", seconds * 1e6);
    } else {
      std::snprintf(text, sizeof(text), "%.1f ns", seconds * 1e9);
    }
    return text;
  }

  const bool peer_sha_extensions_;
  std::map<std::string, double> seconds_;  // CPU seconds per iteration, by run name
};

// Paths holds the paths the rows run on, each once, in the order named.
struct Paths {
  std::vector<internal::Sha256Path> one_message;
  std::vector<internal::Sha256Path> many_messages;
};

void AddOnce(std::vector<internal::Sha256Path>& paths, internal::Sha256Path path) {
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

// ParsePaths reads the value of --sha256_paths: "auto" is the path chosen
// automatically (BREVIMO_SHA256_PATH included), for the many-message rows
// both paths the dispatch chooses between. False on an unknown name.
bool ParsePaths(const std::string& list, Paths* paths) {
  std::size_t begin = 0;
  while (begin <= list.size()) {
    const std::size_t end = std::min(list.find(',', begin), list.size());
    const std::string name = list.substr(begin, end - begin);
    if (name == "auto") {
      AddOnce(paths->one_message, internal::Sha256ActivePath());
      AddOnce(paths->many_messages, internal::Sha256ActiveMultiPath());
      AddOnce(paths->many_messages, internal::Sha256ActivePath());
    } else if (const auto path = internal::Sha256PathFromName(name)) {
      AddOnce(paths->one_message, *path);
      AddOnce(paths->many_messages, *path);
    } else {
      std::fprintf(stderr, "unknown SHA-256 path \"%s\"\n", name.c_str());
      return false;
    }
    begin = end + 1;
  }
  return true;
}

std::string Names(const std::vector<internal::Sha256Path>& paths) {
  std::string names;
  for (const internal::Sha256Path path : paths) {
    names += std::string(names.empty() ? "" : ",") + internal::Sha256PathName(path);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string path_list = "auto";
  bool peer_sha_extensions = true;
  bool repetitions_given = false;
  static constexpr char kPathsFlag[] = "--sha256_paths=";
  static constexpr char kPeerFlag[] = "--peer_sha_extensions=";
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kPathsFlag, sizeof(kPathsFlag) - 1) == 0) {
      path_list = argv[i] + sizeof(kPathsFlag) - 1;
      continue;
    }
    if (std::strncmp(argv[i], kPeerFlag, sizeof(kPeerFlag) - 1) == 0) {
      const std::string value = argv[i] + sizeof(kPeerFlag) - 1;
      if (value != "on" && value != "off") {
        std::fprintf(stderr, "--peer_sha_extensions takes on or off\n");
        return 2;
      }
      peer_sha_extensions = value == "on";
      continue;
    }
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitions_given = true;
    args.push_back(argv[i]);
  }
  static char kRepetitions[] = "--benchmark_repetitions=5";
  static char kAggregatesOnly[] = "--benchmark_display_aggregates_only=true";
  static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitions_given) {
    args.push_back(kRepetitions);
    args.push_back(kAggregatesOnly);
    args.push_back(kInterleave);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  Paths paths;
  if (!ParsePaths(path_list, &paths)) return 2;
  for (const internal::Sha256Path path : paths.one_message) RegisterPathBenchmarks(path);
  for (const internal::Sha256Path path : paths.many_messages) {
    brevimo_bench::RegisterManyMessageBenchmarks(path);
  }
  brevimo_bench::RegisterManyMessagePeerBenchmarks(peer_sha_extensions);

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::AddCustomContext("sha256_paths_measured", Names(paths.one_message));
  benchmark::AddCustomContext("sha256_many_paths_measured", Names(paths.many_messages));
  benchmark::AddCustomContext("sha256_paths_available", Names(internal::Sha256AvailablePaths()));
  RatioReporter reporter(peer_sha_extensions);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
