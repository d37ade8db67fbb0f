// Cost of a login with the built-in accounts, by outcome. The four kinds of
// refusal must cost the same (one PBKDF2 verification at the accounts'
// iteration count) so that the time of a refusal tells no more than its
// message, which is the same for all four. The accepted login is shown for
// comparison.
#include <iostream>
#include <sstream>
#include <streambuf>

#include <benchmark/benchmark.h>

#include "veltaro/executive_desktop_app.h"

namespace {

using Veltaro::ExecutiveDesktopApp;
using Veltaro::UserRole;

constexpr char kCompany[] = "PT_BREVIMO_PALM_01";
constexpr char kUser[] = "DIR_EXEC_01";
constexpr char kPassword[] = "guest_login_746";

// SilencedOutput swallows what the client writes to std::cout and std::cerr
// (a line per login) for its lifetime.
class SilencedOutput {
 public:
  SilencedOutput()
      : saved_out_(std::cout.rdbuf(sink_.rdbuf())), saved_err_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~SilencedOutput() {
    std::cout.rdbuf(saved_out_);
    std::cerr.rdbuf(saved_err_);
  }
  SilencedOutput(const SilencedOutput&) = delete;
  SilencedOutput& operator=(const SilencedOutput&) = delete;

 private:
  std::ostringstream sink_;
  std::streambuf* saved_out_;
  std::streambuf* saved_err_;
};

void Login(benchmark::State& state, const char* company, const char* user, const char* password,
           UserRole role, bool accepted) {
  ExecutiveDesktopApp app("http://localhost:3000");
  SilencedOutput silenced;
  for (auto _ : state) {
    if (app.Login(company, user, password, role) != accepted) {
      state.SkipWithError("the login did not end as this benchmark expects");
      break;
    }
  }
}

BENCHMARK_CAPTURE(Login, unknown_company, "PT_UNKNOWN_99", kUser, kPassword, UserRole::DIREKTUR,
                  false)
    ->Name("login/refused_unknown_company")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Login, unknown_user, kCompany, "NOBODY_01", kPassword, UserRole::DIREKTUR, false)
    ->Name("login/refused_unknown_user")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Login, wrong_role, kCompany, kUser, kPassword, UserRole::HRD, false)
    ->Name("login/refused_wrong_role")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Login, wrong_password, kCompany, kUser, "guest_login_747", UserRole::DIREKTUR,
                  false)
    ->Name("login/refused_wrong_password")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Login, accepted, kCompany, kUser, kPassword, UserRole::DIREKTUR, true)
    ->Name("login/accepted")
    ->Unit(benchmark::kMillisecond);

}  // namespace
