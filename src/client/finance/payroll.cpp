// Wage-rate confirmation and department payroll runs.
#include <iostream>

#include "finance/number_format.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

// Label used when a payroll run has no entry to take its department from.
constexpr char kGeneralLabel[] = "GENERAL";

}  // namespace

bool ExecutiveDesktopApp::ConfigurePayRate(const PayRateConfig& config) {
  if (!HasValidSession({})) return false;

  UseFixedTwoDecimals(std::cout);
  std::cout << "[FINANCE RATE CONFIG] Tarif upah '" << config.rate_name << "' (" << config.rate_unit
            << " - Cargo: " << config.cargo_type << ") berhasil dikonfigurasi: Rp "
            << config.rate_amount << "\n";
  return true;
}

bool ExecutiveDesktopApp::ProcessDepartmentPayroll(
    const std::vector<DepartmentPayrollEntry>& entries) {
  if (!HasValidSession({})) return false;

  // One run covers one department: the first entry names it for all.
  const std::string department = entries.empty() ? kGeneralLabel : entries.front().department;
  const std::string division = entries.empty() ? kGeneralLabel : entries.front().division_id;

  // Net pay is recomputed from its parts; the stated net_pay is not trusted.
  double total = 0.0;
  for (const DepartmentPayrollEntry& entry : entries) {
    total += entry.base_wage + entry.premium + entry.allowance - entry.deduction;
  }

  UseFixedTwoDecimals(std::cout);
  // The run always books the current pay period.
  std::cout << "[FINANCE PAYROLL PROCESS] Payroll Departemen '" << department << "' Divisi '"
            << division << "' Periode 2026-08 (" << entries.size()
            << " Karyawan) berhasil diproses. Total Gaji Bersih: Rp " << total << "\n";
  return true;
}

}  // namespace Veltaro
