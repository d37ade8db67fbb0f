// The simulated platform server's accounts.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "veltaro/platform_server.h"

namespace Veltaro {
namespace {

// The scenario's director. The platform stores only the PBKDF2 hash of the
// password (310000 iterations), never the password itself.
ServerAccount DirectorAccount() {
  return ServerAccount{"PT_BREVIMO_PALM_01", "DIR_EXEC_01", UserRole::DIREKTUR,
                       "$pbkdf2-sha256$310000$"
                       "4724f408b4081cf4b3d28e9abe932d727e6d103ee59847e69e64a96a72f325a9$"
                       "a6cb42d7a7e723db61a662bd54cc90870aa47b28334fbd4ccd75d8af64601566"};
}

// DummyHashFor returns a stored hash that costs as much to verify as the
// dearest of |accounts|: the PBKDF2 form with their largest iteration count
// (as hash_password writes it), or the plain SHA-256 form when none is
// PBKDF2. Its salt and key are zeros: only the salt's length and the count
// decide the cost, and no password is known to give that key.
std::string DummyHashFor(const std::vector<ServerAccount>& accounts) {
  constexpr std::string_view kPrefix = "$pbkdf2-sha256$";
  std::string zeros(64, '0');
  std::optional<std::int32_t> largest;
  for (const ServerAccount& account : accounts) {
    const std::string_view stored = account.password_hash;
    if (stored.substr(0, kPrefix.size()) != kPrefix) continue;
    std::int32_t count = 0;
    const char* first = stored.data() + kPrefix.size();
    if (std::from_chars(first, stored.data() + stored.size(), count).ec != std::errc{}) continue;
    if (!largest || count > *largest) largest = count;
  }
  if (!largest) return zeros;
  return std::string(kPrefix) + std::to_string(*largest) + "$" + zeros + "$" + zeros;
}

}  // namespace

SimulatedPlatformServer::SimulatedPlatformServer()
    : SimulatedPlatformServer(std::vector<ServerAccount>{DirectorAccount()}) {}

SimulatedPlatformServer::SimulatedPlatformServer(std::vector<ServerAccount> accounts)
    : accounts_(std::move(accounts)), dummy_password_hash_(DummyHashFor(accounts_)) {}

const ServerAccount* SimulatedPlatformServer::FindAccount(const std::string& company_id,
                                                          const std::string& user_id) const {
  for (const ServerAccount& account : accounts_) {
    if (account.company_id == company_id && account.user_id == user_id) {
      return &account;
    }
  }
  return nullptr;
}

}  // namespace Veltaro
