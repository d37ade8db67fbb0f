// ProcurementEngine: one step of the multi-tier purchase-order approval chain
// (supervisor, manager, director), signed with SHA-256 and the clock.
#ifndef BREVIMO_PROCUREMENT_ENGINE_H_
#define BREVIMO_PROCUREMENT_ENGINE_H_

#include <cstdint>
#include <string>

namespace brevimo {

// ApprovalStatus is stored as a signed 32-bit integer; values outside the
// enumerators are treated as final and named "UNKNOWN".
enum class ApprovalStatus : std::int32_t {
  DRAFT = 0,
  PENDING_SPV = 1,
  PENDING_MGR = 2,
  PENDING_DIR = 3,
  APPROVED = 4,
  REJECTED = 5,
};

// ApprovalResult is the outcome of one approval or rejection step.
struct ApprovalResult {
  ApprovalStatus new_status = ApprovalStatus::DRAFT;
  bool is_final = false;
  std::string message;
  std::string signature;  // 64 lower-case hex characters
};

class ProcurementEngine {
 public:
  ProcurementEngine() = delete;

  // determine_required_tier returns 1 up to 5,000,000 rupiah, 2 up to
  // 50,000,000 and 3 above that or for an amount that is not a number.
  static std::int32_t determine_required_tier(double amount);

  static std::string status_to_string(ApprovalStatus status);

  // string_to_status maps the exact status names; anything else is DRAFT.
  static ApprovalStatus string_to_status(const std::string& text);

  // process_approval carries out one step: the action "REJECTED" rejects,
  // any other action approves one level if the approver's tier allows it.
  // |notes| take no part in the result.
  static ApprovalResult process_approval(const std::string& po_id, double amount,
                                         ApprovalStatus current_status,
                                         const std::string& approver_id,
                                         const std::string& approver_name,
                                         std::int32_t approver_tier, const std::string& action,
                                         const std::string& notes);
};

}  // namespace brevimo

#endif  // BREVIMO_PROCUREMENT_ENGINE_H_
