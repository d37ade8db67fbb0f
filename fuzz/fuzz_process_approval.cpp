// process_approval with arbitrary status, tier, amount and action.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "brevimo/procurement_engine.h"
#include "fuzz_check.h"

using brevimo::ApprovalResult;
using brevimo::ApprovalStatus;
using brevimo::ProcurementEngine;

namespace {

// An empty text counts as lower hex; the caller checks the length apart.
bool IsLowerHex(const std::string& text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Any int32 becomes a status, so values outside the enum's named members reach process_approval.
  const auto status = static_cast<ApprovalStatus>(input.ConsumeIntegral<std::int32_t>());
  const std::int32_t tier = input.ConsumeIntegral<std::int32_t>();
  const double amount = input.ConsumeFloatingPoint<double>();
  const std::string po_id = input.ConsumeRandomLengthString(32);
  const std::string approver_id = input.ConsumeRandomLengthString(32);
  const std::string approver_name = input.ConsumeRandomLengthString(32);
  const std::string action = input.ConsumeRandomLengthString(16);
  const std::string notes = input.ConsumeRemainingBytesAsString();

  // For any amount the provider yields, the required tier must fall in 1 to 3.
  const std::int32_t required = ProcurementEngine::determine_required_tier(amount);
  FUZZ_CHECK(required >= 1 && required <= 3);

  const ApprovalResult result = ProcurementEngine::process_approval(
      po_id, amount, status, approver_id, approver_name, tier, action, notes);
  // Whatever the inputs, the signature is 64 lowercase hex characters and a message is always
  // given.
  FUZZ_CHECK(result.signature.size() == 64 && IsLowerHex(result.signature));
  FUZZ_CHECK(!result.message.empty());

  const auto current = static_cast<std::int32_t>(status);
  const auto next = static_cast<std::int32_t>(result.new_status);
  // The action "REJECTED" rejects from any status, final ones included, and is checked before the
  // final-status case.
  if (action == "REJECTED") {
    FUZZ_CHECK(result.new_status == ApprovalStatus::REJECTED && result.is_final);
  } else if (current < 1 || current > 3) {
    FUZZ_CHECK(result.new_status == status && result.is_final);
    FUZZ_CHECK(result.message ==
               "PO sudah dalam status final: " + ProcurementEngine::status_to_string(status));
  } else {
    // One level at most, never backwards, final only when approved.
    FUZZ_CHECK(next == current || next == current + 1 || next == 4);
    FUZZ_CHECK(result.is_final == (result.new_status == ApprovalStatus::APPROVED));
    // An approver whose tier is below the current status cannot move it.
    if (tier < current) FUZZ_CHECK(result.new_status == status);
  }

  const std::string name = ProcurementEngine::status_to_string(status);
  // Statuses 1 to 5 must survive a round trip through their names.
  if (current >= 1 && current <= 5) {
    FUZZ_CHECK(ProcurementEngine::string_to_status(name) == status);
  }
  // string_to_status gives DRAFT or a status whose name is the action text exactly, so any other
  // spelling falls to DRAFT.
  FUZZ_CHECK(ProcurementEngine::string_to_status(action) == ApprovalStatus::DRAFT ||
             ProcurementEngine::status_to_string(ProcurementEngine::string_to_status(action)) ==
                 action);
  return 0;
}
