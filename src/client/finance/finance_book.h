// The figures of the admin and finance workflows: the total of a production
// cost entry, the economic evaluation of a commodity, and a department's
// payroll run. Nothing is kept and nothing is printed: the client reports.
#ifndef VELTARO_CLIENT_FINANCE_FINANCE_BOOK_H_
#define VELTARO_CLIENT_FINANCE_FINANCE_BOOK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "veltaro/finance.h"

namespace Veltaro {

// TotalProductionCost adds the five cost components, left to right;
// extra_amount is not one of them.
double TotalProductionCost(const ProductionCostInput& input);

// EvaluateEconomics evaluates |commodity| at |market_price| against the
// estate's standing production and cost (25000 units, Rp 32500000), for
// |company_id|. Break-even counts as profitable; a revenue of zero or less
// divides the margin by 1.
EconomicEvaluationReport EvaluateEconomics(const std::string& company_id,
                                           const std::string& commodity, double market_price);

// PayrollRun is one department's payroll: its labels, how many entries it
// took and the sum of their net pay.
struct PayrollRun {
  std::string department;
  std::string division;
  std::size_t employees = 0;
  double total_net_pay = 0.0;
};

// RunPayroll sums the net pay of |entries|, each recomputed as base wage
// plus premium plus allowance minus deduction (the stated net_pay is not
// trusted), under the first entry's department and division ("GENERAL" for
// an empty list).
PayrollRun RunPayroll(const std::vector<DepartmentPayrollEntry>& entries);

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_FINANCE_FINANCE_BOOK_H_
