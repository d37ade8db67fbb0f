// Speed of the engines' hash primitives beside OpenSSL 3, in the same run.
//
// Every "ours" benchmark has an "openssl" twin doing the same work; after the
// usual table a second one gives, for each pair, OpenSSL's time divided by
// ours (above 1 means we are faster). "portable" rows force the portable
// compression and are compared with OpenSSL the same way.
//
// Without --benchmark_repetitions on the command line each benchmark runs 5
// times, the repetitions of all benchmarks randomly interleaved (so a drift of
// the clock speed does not favour one side of a pair), and the ratios use the
// medians.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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
#include "engines/settings.h"
#include "engines/sha256_internal.h"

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

// ForcedPortable forces the portable compression for one benchmark.
class ForcedPortable {
 public:
  ForcedPortable() { internal::Sha256ForcePath(internal::Sha256Path::kPortable); }
  ~ForcedPortable() { internal::Sha256ClearForcedPath(); }
  ForcedPortable(const ForcedPortable&) = delete;
  ForcedPortable& operator=(const ForcedPortable&) = delete;
};

// --- SHA-256 ---------------------------------------------------------------

void Sha256Ours(benchmark::State& state) {
  const auto data = Filled(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    crypto::Sha256Digest digest = crypto::sha256_bytes(data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Sha256Portable(benchmark::State& state) {
  ForcedPortable portable;
  Sha256Ours(state);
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

BENCHMARK(Sha256Ours)->Name("sha256/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Sha256OpenSsl)->Name("sha256/openssl")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Sha256Portable)->Name("sha256/portable")->Arg(1 << 20);

// --- HMAC-SHA-256: 36-byte key (the session key's length), 64-byte message --

void HmacOurs(benchmark::State& state) {
  const auto key = Filled(36, 2);
  const auto message = Filled(64, 3);
  for (auto _ : state) {
    crypto::Sha256Digest mac =
        crypto::hmac_sha256_bytes(key.data(), key.size(), message.data(), message.size());
    benchmark::DoNotOptimize(mac);
  }
  state.SetItemsProcessed(state.iterations());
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

BENCHMARK(HmacOurs)->Name("hmac_sha256_36B_key_64B_msg/ours");
BENCHMARK(HmacOpenSsl)->Name("hmac_sha256_36B_key_64B_msg/openssl");

// --- PBKDF2-HMAC-SHA-256, 100000 iterations; items are iterations ----------

void Pbkdf2Ours(benchmark::State& state) {
  const std::string password = "MangoRiverDesks4815!";
  const auto salt = Filled(32, 4);
  for (auto _ : state) {
    crypto::Sha256Digest key =
        crypto::pbkdf2_hmac_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                   password.size(), salt.data(), salt.size(), kPbkdf2Iterations);
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations() * kPbkdf2Iterations);
}

void Pbkdf2Portable(benchmark::State& state) {
  ForcedPortable portable;
  Pbkdf2Ours(state);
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

BENCHMARK(Pbkdf2Ours)->Name("pbkdf2_100000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Pbkdf2OpenSsl)->Name("pbkdf2_100000/openssl")->Unit(benchmark::kMillisecond);
BENCHMARK(Pbkdf2Portable)->Name("pbkdf2_100000/portable")->Unit(benchmark::kMillisecond);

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
// ours for every "<name>/ours..." or "<name>/portable..." run that has an
// "<name>/openssl..." twin. Medians are used when repetitions produce them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    std::ostream& out = GetOutputStream();
    char line[160];
    std::snprintf(line, sizeof(line), "\n%-48s %14s %14s %8s\n", "ratio (OpenSSL time / ours)",
                  "ours", "openssl", "ratio");
    out << line;
    // Sorted, so the pairs read in the same order however the runs were
    // interleaved.
    for (const auto& [name, ours] : times_) {
      for (const char* kind : {"/ours", "/portable"}) {
        const std::size_t at = name.find(kind);
        if (at == std::string::npos) continue;
        const std::string twin =
            name.substr(0, at) + "/openssl" + name.substr(at + std::strlen(kind));
        const auto found = times_.find(twin);
        if (found == times_.end()) continue;
        std::snprintf(line, sizeof(line), "%-48s %14.1f %14.1f %7.2fx\n", name.c_str(), ours,
                      found->second, found->second / ours);
        out << line;
      }
    }
    out << "(times per iteration in each benchmark's unit)" << std::endl;
  }

 private:
  std::map<std::string, double> times_;  // by run name
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions_given = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitions_given = true;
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

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::AddCustomContext("sha256_path",
                              internal::Sha256PathName(internal::Sha256ActivePath()));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
