// The simulated platform server's accounts.
#include <utility>

#include "client/executive_desktop_app.h"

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

}  // namespace

SimulatedPlatformServer::SimulatedPlatformServer()
    : SimulatedPlatformServer(std::vector<ServerAccount>{DirectorAccount()}) {}

SimulatedPlatformServer::SimulatedPlatformServer(std::vector<ServerAccount> accounts)
    : accounts_(std::move(accounts)) {}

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
