// Production cost, economic evaluation, wage rates and department payroll,
// and the lasting two-decimal number format their lines leave.
#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <vector>

#include "brevimo/secure_auth_engine.h"
#include "support/capture.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

using veltaro_test::CapturedOutput;

// The one account MakeApp creates; reports and log lines in these tests expect this company id.
constexpr char kCompany[] = "PT_FINANCE_01";
constexpr char kUser[] = "fin";
constexpr char kPassword[] = "fin-pw";

// A director account; the plain SHA-256 stored form keeps the tests fast.
ExecutiveDesktopApp MakeApp() {
  return ExecutiveDesktopApp(
      "http://localhost:3000",
      SimulatedPlatformServer({ServerAccount{kCompany, kUser, UserRole::DIREKTUR,
                                             brevimo::SecureAuthEngine::sha256(kPassword)}}));
}

// Logs in and forgets the greeting, so that only the operation's output is left.
void LogIn(ExecutiveDesktopApp& app, CapturedOutput& output) {
  // ASSERT_TRUE inside a helper only returns from LogIn, so a failed login does not stop the
  // calling test; its later expectations fail instead.
  ASSERT_TRUE(app.Login(kCompany, kUser, kPassword, UserRole::DIREKTUR));
  output.Clear();
}

// True only when std::cout is in fixed notation with two digits after the point; masking with
// floatfield makes scientific, hexfloat and the default notation all fail the check.
bool InFixedFormat() {
  return (std::cout.flags() & std::ios_base::floatfield) == std::ios_base::fixed &&
         std::cout.precision() == 2;
}

// The five components add up to 15,000,000 + 8,500,000 + 6,000,000 + 3,000,000 + 2,000,000 =
// 34,500,000, the total the scenario case expects.
ProductionCostInput ScenarioCost() {
  ProductionCostInput input;
  input.cost_id = "cost_801";
  input.block_id = "KEBUN_CENTRAL_BLOCK_A";
  input.commodity = "SAWIT";
  input.labor_cost = 15000000;
  input.fuel_cost = 8500000;
  input.other_cost_1 = 6000000;
  input.other_cost_2 = 3000000;
  input.other_cost_3 = 2000000;
  return input;
}

// Builds one payroll row with net_pay already set from its parts, e.g. 7,770,000 + 450,000 +
// 300,000 - 150,000 = 8,370,000 for p101; the period is always 2026-08 here.
DepartmentPayrollEntry Entry(const std::string& department, const std::string& division,
                             double base_wage, double premium, double allowance, double deduction) {
  DepartmentPayrollEntry entry;
  entry.department = department;
  entry.division_id = division;
  entry.period = "2026-08";
  entry.base_wage = base_wage;
  entry.premium = premium;
  entry.allowance = allowance;
  entry.deduction = deduction;
  entry.net_pay = base_wage + premium + allowance - deduction;
  return entry;
}

// ---------------------------------------------------------------------------
// Production cost
// ---------------------------------------------------------------------------

TEST(ProductionCostTest, PrintsTheTotalOfTheFiveComponentsInTwoDecimals) {
  // The third case is filled by aggregate order: only the five numbers after the commodity are
  // summed, 100.5 + 0.25 + 1 + 2 + 3 = 106.75, while the third string and the tenth value 999999
  // leave the line unchanged. An empty commodity and block print as '( - )'.
  const struct {
    const char* name;
    ProductionCostInput input;
    const char* expected;
  } kCases[] = {
      {"scenario", ScenarioCost(),
       "[FINANCE DESKTOP] Biaya Produksi (SAWIT - KEBUN_CENTRAL_BLOCK_A) berhasil dicatat: "
       "Total Rp 34500000.00 (Labor: Rp 15000000.00, Fuel: Rp 8500000.00)\n"},
      {"all zero", ProductionCostInput{},
       "[FINANCE DESKTOP] Biaya Produksi ( - ) berhasil dicatat: "
       "Total Rp 0.00 (Labor: Rp 0.00, Fuel: Rp 0.00)\n"},
      {"extra fields ignored",
       ProductionCostInput{"c", "B1", "catatan", "KARET", 100.5, 0.25, 1, 2, 3, 999999},
       "[FINANCE DESKTOP] Biaya Produksi (KARET - B1) berhasil dicatat: "
       "Total Rp 106.75 (Labor: Rp 100.50, Fuel: Rp 0.25)\n"},
  };
  // Every case gets its own capture and app, so one case's session and printed lines cannot reach
  // the next.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CapturedOutput output;
    ExecutiveDesktopApp app = MakeApp();
    LogIn(app, output);
    // InputProductionCost returns true even for the all-zero input.
    EXPECT_TRUE(app.InputProductionCost(c.input));
    EXPECT_EQ(output.Out(), c.expected);
    EXPECT_EQ(output.Err(), "");
  }
}

// Every later decimal on standard output keeps the two-decimal format.
TEST(ProductionCostTest, LeavesStandardOutputInTwoDecimals) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogIn(app, output);
  ASSERT_TRUE(app.InputProductionCost(ScenarioCost()));
  output.Clear();
  // Written straight to std::cout, not through the app: in the default format these would show as
  // 98.4 and 3.25e+07, so '98.40 32500000.00' proves fixed notation with precision 2 outlived the
  // call.
  std::cout << 98.4 << " " << 3.25e7 << "\n";
  EXPECT_EQ(output.Out(), "98.40 32500000.00\n");
}

// ---------------------------------------------------------------------------
// Economic evaluation
// ---------------------------------------------------------------------------

TEST(EconomicEvaluationTest, DerivesTheFiguresFromTheMarketPrice) {
  // Production is fixed at 25,000 and cost at 32,500,000, so cost per unit is 1,300. At price
  // 2,000 revenue is 50,000,000, profit 17,500,000 and margin 17,500,000 / 50,000,000 x 100 = 35.
  // Zero profit at price 1,300 still counts as healthy, so only a loss gives the warning.
  const struct {
    double price;
    double gross_revenue;
    double net_profit;
    // When revenue is 0 or below the divisor is 1: at price -1, revenue -25,000 and profit
    // -32,525,000 give -32,525,000 x 100 = -3,252,500,000, not the 130.1 a real division would
    // give.
    double margin_percent;
    const char* status;
  } kCases[] = {
      {2000, 50000000, 17500000, 35, "PROFITABLE_HEALTHY"},
      {1300, 32500000, 0, 0, "PROFITABLE_HEALTHY"},  // break-even is healthy
      {1000, 25000000, -7500000, -30, "OPERATIONAL_LOSS_WARNING"},
      // No revenue: the margin's divisor falls back to 1.
      {0, 0, -32500000, -3250000000, "OPERATIONAL_LOSS_WARNING"},
      {-1, -25000, -32525000, -3252500000, "OPERATIONAL_LOSS_WARNING"},
  };
  // One app serves every price; since each expected figure depends only on the price, evaluation
  // carries nothing from one call to the next.
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  LogIn(app, output);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.price);
    const EconomicEvaluationReport report = app.EvaluateEconomicValue("SAWIT", c.price);
    EXPECT_EQ(report.company_id, kCompany);
    EXPECT_EQ(report.commodity, "SAWIT");
    EXPECT_DOUBLE_EQ(report.total_production, 25000);
    EXPECT_DOUBLE_EQ(report.market_price, c.price);
    EXPECT_DOUBLE_EQ(report.gross_revenue, c.gross_revenue);
    EXPECT_DOUBLE_EQ(report.total_production_cost, 32500000);
    EXPECT_DOUBLE_EQ(report.net_profit, c.net_profit);
    EXPECT_DOUBLE_EQ(report.margin_percent, c.margin_percent);
    EXPECT_DOUBLE_EQ(report.cost_per_unit, 1300);
    EXPECT_EQ(report.feasibility_status, c.status);
  }
  // Evaluation writes nothing to either stream, unlike the recording calls.
  EXPECT_EQ(output.Out(), "");
  EXPECT_EQ(output.Err(), "");
}

TEST(EconomicEvaluationTest, NeedsNoLoginAndIgnoresRecordedCosts) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  // Without any login the report still comes back, only with an empty company id.
  EXPECT_EQ(app.EvaluateEconomicValue("SAWIT", 2000).company_id, "");

  LogIn(app, output);
  ASSERT_TRUE(app.InputProductionCost(ScenarioCost()));
  // Logging out before evaluating shows the call does not need an authenticated session.
  app.Logout();
  // The company of the last login stays; the recorded cost changes nothing.
  const EconomicEvaluationReport report = app.EvaluateEconomicValue("SAWIT", 2000);
  EXPECT_EQ(report.company_id, kCompany);
  // Still 32,500,000, not the 34,500,000 just recorded, so the report's cost does not come from
  // InputProductionCost.
  EXPECT_DOUBLE_EQ(report.total_production_cost, 32500000);
}

// ---------------------------------------------------------------------------
// Finance dashboard
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Wage rates
// ---------------------------------------------------------------------------

TEST(PayRateTest, PrintsTheRateInTwoDecimals) {
  // Rates print rounded to two places: 1850.126 becomes 1850.13 and 1850.5 becomes 1850.50. An
  // all-default config prints empty fields, quotes inside the name are printed as they are, and a
  // negative rate is accepted and printed as -5.00.
  const struct {
    PayRateConfig config;
    const char* expected;
  } kCases[] = {
      {{"r1", "KEBUN_CENTRAL", "SAWIT_HARVEST", "Panen Sawit Per Janjang (Top)", "PER_TOP", 1850,
        "BUAH_SAWIT"},
       "[FINANCE RATE CONFIG] Tarif upah 'Panen Sawit Per Janjang (Top)' (PER_TOP - Cargo: "
       "BUAH_SAWIT) berhasil dikonfigurasi: Rp 1850.00\n"},
      {{"r2", "KEBUN_WEST", "EHS_SAFETY", "Harian HK Staf EHS / K3", "PER_HK", 145000, "GENERAL"},
       "[FINANCE RATE CONFIG] Tarif upah 'Harian HK Staf EHS / K3' (PER_HK - Cargo: GENERAL) "
       "berhasil dikonfigurasi: Rp 145000.00\n"},
      {{"r", "D", "X", "Borongan", "PER_TOP", 1850.5, "BUAH_SAWIT"},
       "[FINANCE RATE CONFIG] Tarif upah 'Borongan' (PER_TOP - Cargo: BUAH_SAWIT) berhasil "
       "dikonfigurasi: Rp 1850.50\n"},
      {{"r", "D", "X", "Borongan", "PER_TOP", 1850.126, "BUAH_SAWIT"},
       "[FINANCE RATE CONFIG] Tarif upah 'Borongan' (PER_TOP - Cargo: BUAH_SAWIT) berhasil "
       "dikonfigurasi: Rp 1850.13\n"},
      {{}, "[FINANCE RATE CONFIG] Tarif upah '' ( - Cargo: ) berhasil dikonfigurasi: Rp 0.00\n"},
      {{"r", "D", "X", "Potongan 'khusus'", "PER_DAY", -5, "GENERAL"},
       "[FINANCE RATE CONFIG] Tarif upah 'Potongan 'khusus'' (PER_DAY - Cargo: GENERAL) "
       "berhasil dikonfigurasi: Rp -5.00\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    CapturedOutput output;
    ExecutiveDesktopApp app = MakeApp();
    LogIn(app, output);
    // ConfigurePayRate returns true for every case here, including the empty and the negative one.
    EXPECT_TRUE(app.ConfigurePayRate(c.config));
    EXPECT_EQ(output.Out(), c.expected);
    EXPECT_EQ(output.Err(), "");
    // Checked on a fresh app after each case, so every rate line leaves the stream in two-decimal
    // format.
    EXPECT_TRUE(InFixedFormat());
  }
}

// ---------------------------------------------------------------------------
// Department payroll
// ---------------------------------------------------------------------------

TEST(DepartmentPayrollTest, SumsRecomputedNetPayUnderTheFirstEntrysLabels) {
  // Net pays: p101 8,370,000; p102 7,030,000 + 300,000 + 300,000 - 120,000 = 7,510,000; p201
  // 4,620,000; overdrawn -150,000. Harvesters sum to 15,880,000 and the mixed case to 4,620,000 -
  // 150,000 + 8,370,000 = 12,840,000.
  DepartmentPayrollEntry p101 =
      Entry("PANEN_SAWIT", "KEBUN_DIVISI_01", 7770000, 450000, 300000, 150000);
  DepartmentPayrollEntry p102 =
      Entry("PANEN_SAWIT", "KEBUN_DIVISI_01", 7030000, 300000, 300000, 120000);
  DepartmentPayrollEntry p201 = Entry("K3_HSE", "KEBUN_DIVISI_01", 3770000, 650000, 400000, 200000);
  DepartmentPayrollEntry overdrawn = Entry("GUDANG", "DIV_02", 0, 0, 0, 150000);
  DepartmentPayrollEntry other_period = p201;
  // The line still reads Periode 2026-08 for this entry, so the printed period does not follow the
  // entries' period field.
  other_period.period = "2025-01";
  DepartmentPayrollEntry wrong_net_pay = p201;
  // The expected total stays 4,620,000, so the stated net_pay is ignored and each entry's pay is
  // recomputed from its components.
  wrong_net_pay.net_pay = 1;

  // Shared start of every expected line; const char* + std::string below builds the full text.
  static const char kPrefix[] = "[FINANCE PAYROLL PROCESS] Payroll Departemen '";
  // Department and division come from the first entry only, as the mixed case shows with K3_HSE;
  // an empty list falls back to GENERAL for both with a total of 0.00. The count is the number of
  // entries, whatever their department.
  const struct {
    const char* name;
    std::vector<DepartmentPayrollEntry> entries;
    std::string expected;
  } kCases[] = {
      {"empty list",
       {},
       "GENERAL' Divisi 'GENERAL' Periode 2026-08 (0 Karyawan) berhasil diproses. "
       "Total Gaji Bersih: Rp 0.00\n"},
      {"harvesters",
       {p101, p102},
       "PANEN_SAWIT' Divisi 'KEBUN_DIVISI_01' Periode 2026-08 (2 Karyawan) berhasil "
       "diproses. Total Gaji Bersih: Rp 15880000.00\n"},
      {"one officer",
       {p201},
       "K3_HSE' Divisi 'KEBUN_DIVISI_01' Periode 2026-08 (1 Karyawan) berhasil diproses. "
       "Total Gaji Bersih: Rp 4620000.00\n"},
      {"negative total",
       {overdrawn},
       "GUDANG' Divisi 'DIV_02' Periode 2026-08 (1 Karyawan) berhasil diproses. "
       "Total Gaji Bersih: Rp -150000.00\n"},
      {"mixed departments",
       {p201, overdrawn, p101},
       "K3_HSE' Divisi 'KEBUN_DIVISI_01' Periode 2026-08 (3 Karyawan) berhasil diproses. "
       "Total Gaji Bersih: Rp 12840000.00\n"},
      {"other period",
       {other_period},
       "K3_HSE' Divisi 'KEBUN_DIVISI_01' Periode 2026-08 (1 Karyawan) berhasil diproses. "
       "Total Gaji Bersih: Rp 4620000.00\n"},
      {"stated net pay ignored",
       {wrong_net_pay},
       "K3_HSE' Divisi 'KEBUN_DIVISI_01' Periode 2026-08 (1 Karyawan) berhasil diproses. "
       "Total Gaji Bersih: Rp 4620000.00\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CapturedOutput output;
    ExecutiveDesktopApp app = MakeApp();
    LogIn(app, output);
    // ProcessDepartmentPayroll returns true even for an empty list or a negative total.
    EXPECT_TRUE(app.ProcessDepartmentPayroll(c.entries));
    EXPECT_EQ(output.Out(), kPrefix + c.expected);
    EXPECT_EQ(output.Err(), "");
    EXPECT_TRUE(InFixedFormat());
  }
}

}  // namespace
}  // namespace Veltaro
