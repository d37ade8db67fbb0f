// The simulated platform server's accounts.
#include <utility>

#include "client/executive_desktop_app.h"

namespace Veltaro {
namespace {

// The scenario's director. The platform stores only the PBKDF2 hash of the
// password (310000 iterations), never the password itself.
ServerAccount DirectorAccount() {
  return ServerAccount{
      "PT_BREVIMO_PALM_01", "DIR_EXEC_01", UserRole::DIREKTUR,
      "$pbkdf2-sha256$310000$"
      "5441909f8247e3abe18f88ffb0c74b7deb7a9b07800e7667a985e222f0f69994$"
      "73a02695e5b029ea8326dcaacb0a880da3d6443be152062c7ca776e09c2bfba2"};
}

}  // namespace

SimulatedPlatformServer::SimulatedPlatformServer()
    : SimulatedPlatformServer(std::vector<ServerAccount>{DirectorAccount()}) {}

SimulatedPlatformServer::SimulatedPlatformServer(std::vector<ServerAccount> accounts)
    : accounts_(std::move(accounts)) {}

const ServerAccount* SimulatedPlatformServer::FindAccount(
    const std::string& company_id, const std::string& user_id) const {
  for (const ServerAccount& account : accounts_) {
    if (account.company_id == company_id && account.user_id == user_id) {
      return &account;
    }
  }
  return nullptr;
}

}  // namespace Veltaro
