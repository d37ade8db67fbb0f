// The simulated platform server: the accounts it knows and the dataset it
// hands out to a synchronisation. No network access is made.
#ifndef VELTARO_PLATFORM_SERVER_H_
#define VELTARO_PLATFORM_SERVER_H_

#include <string>
#include <vector>

#include "veltaro/records.h"
#include "veltaro/session.h"

namespace Veltaro {

// ServerAccount is an account the platform knows. It holds a stored password
// hash in a form SecureAuthEngine::verify_password accepts ("$pbkdf2-sha256$..."
// for real accounts), never a password.
struct ServerAccount {
  std::string company_id;
  std::string user_id;
  UserRole role = UserRole::KARYAWAN;
  std::string password_hash;
};

// ServerDataset is what a synchronisation pulls from the platform.
struct ServerDataset {
  std::vector<AttendanceRecord> attendances;
  std::vector<SubmissionRecord> submissions;
  std::vector<WhistleblowerIncident> whistleblower_incidents;
  std::vector<OperationalMessage> operational_messages;
};

// SimulatedPlatformServer stands in for the platform's server: it knows its
// accounts and hands out a fixed dataset. No network access is made.
class SimulatedPlatformServer {
 public:
  // The built-in accounts: the scenario's director.
  SimulatedPlatformServer();
  explicit SimulatedPlatformServer(std::vector<ServerAccount> accounts);

  // FindAccount returns the account of |user_id| at |company_id|, or null.
  const ServerAccount* FindAccount(const std::string& company_id, const std::string& user_id) const;

  // DummyPasswordHash is a stored hash that no account has, made once with
  // the largest PBKDF2 iteration count among the accounts (or in the plain
  // SHA-256 form when none has one). A login for an account that does not
  // exist is verified against it, so that it costs what a wrong password
  // for the dearest real account costs.
  const std::string& DummyPasswordHash() const { return dummy_password_hash_; }

  // Dataset returns the fixed dataset for |company_id|; the whistleblower
  // report is included only when |include_confidential| is true.
  static ServerDataset Dataset(const std::string& company_id, bool include_confidential);

 private:
  std::vector<ServerAccount> accounts_;
  std::string dummy_password_hash_;
};

}  // namespace Veltaro

#endif  // VELTARO_PLATFORM_SERVER_H_
