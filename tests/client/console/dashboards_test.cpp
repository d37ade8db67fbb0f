// The dashboards and panels drawn from plain records: the recovery panel,
// the finance dashboard and the AI insights dashboard, each in the number
// format the stream is in.
#include "client/console/dashboards.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <iostream>
#include <string>
#include <vector>

#include "client/console/number_format.h"
#include "support/capture.h"

namespace Veltaro {
namespace {

using veltaro_test::CapturedOutput;

// Both rules are 73 characters wide, the width of the dashboard borders; the thick rule frames the
// finance and insight dashboards and the thin one frames the recovery panel and the insight
// figures section.
const std::string kRule(73, '=');
const std::string kThinRule(73, '-');

// Reports whether std::cout is in fixed notation with precision 2, the state the tests expect
// after UseFixedTwoDecimals; it shows whether a render left the stream's number format changed.
bool InFixedFormat() {
  return (std::cout.flags() & std::ios_base::floatfield) == std::ios_base::fixed &&
         std::cout.precision() == 2;
}

// ---------------------------------------------------------------------------
// Recovery panel
// ---------------------------------------------------------------------------

TEST(RecoveryPanelTest, ShowsTheCountsOfALoadedDumpOnly) {
  LocalBackupDump loaded;
  loaded.company_id = "PT_LAIN";  // not shown
  loaded.total_attendances = 150;
  loaded.total_submissions = 42;
  // The largest 64-bit unsigned value, expected back digit for digit, so the panel must print the
  // count whole rather than narrowing or rounding it.
  loaded.total_whistleblower_reports = 18446744073709551615U;
  loaded.is_loaded = true;
  // Same counts with the flag cleared: the expected text shows "BELUM DILOAD" with no count lines,
  // so the flag alone decides whether the counts appear.
  LocalBackupDump loaded_flag_off = loaded;
  loaded_flag_off.is_loaded = false;

  const std::string head =
      "\n" + kThinRule + "\n [DISASTER RECOVERY MODE - RECOVERY GAGAL TOTAL SERVER]\n";
  const std::string tail = kThinRule + "\n\n";
  // In the loaded case the user count is never set, and the expected text shows it as 0.
  const struct {
    const char* name;
    LocalBackupDump dump;
    std::string expected;
  } kCases[] = {
      {"nothing loaded", LocalBackupDump{}, head + " Backup Dump Loaded : BELUM DILOAD\n" + tail},
      {"counts without the flag", loaded_flag_off,
       head + " Backup Dump Loaded : BELUM DILOAD\n" + tail},
      {"loaded", loaded,
       head +
           " Backup Dump Loaded : YA (TERLOAD KAPAN SAJA)\n"
           " Total Record User   : 0\n"
           " Total Record Absen  : 150\n"
           " Total Record Submis : 42\n"
           " Total Record Whistle: 18446744073709551615\n" +
           tail},
  };
  // Each case gets its own capture, and SCOPED_TRACE names the case in any failure message.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CapturedOutput output;
    RenderRecoveryPanel(c.dump);
    EXPECT_EQ(output.Out(), c.expected);
    EXPECT_EQ(output.Err(), "");
  }
}

// ---------------------------------------------------------------------------
// Finance dashboard
// ---------------------------------------------------------------------------

std::string FinanceDashboard(const std::vector<std::string>& values) {
  // Builds the expected finance text from seven formatted numbers: production, price, gross
  // revenue, total cost, cost per unit, net profit, margin. The status line is fixed text, so it
  // only matches reports whose status is PROFITABLE_HEALTHY.
  return "\n" + kRule + "\n" + "        VELTARO ADMIN & FINANCE LAPTOP DASHBOARD (SAWIT)\n" +
         kRule + "\n" + " Total Hasil Panen / Produksi : " + values[0] + " Kg / Unit\n" +
         " Harga Pasar / Nilai Jual     : Rp " + values[1] + " / Unit\n" +
         " Total Pendapatan Kotor       : Rp " + values[2] + "\n" +
         " Total Biaya Produksi (COP)   : Rp " + values[3] + "\n" +
         " Biaya Produksi per Unit      : Rp " + values[4] + " / Unit\n" +
         " Keuntungan Bersih (Net Profit): Rp " + values[5] + "\n" +
         " Marjin Keuntungan (Margin %) : " + values[6] + " %\n" +
         " Evaluasi Kelayakan Ekonomis  : PROFITABLE_HEALTHY\n" + kRule + "\n\n";
}

// The dashboard chooses no number format: it prints in the current one.
TEST(FinanceDashboardTest, PrintsInTheCurrentNumberFormat) {
  EconomicEvaluationReport report;
  report.company_id = "PT_TIDAK_TAMPIL";
  report.commodity = "SAWIT";
  // The figures agree with one another: 25000 × 2000 = 50000000 gross; 32500000 / 25000 = 1300 per
  // unit; 50000000 − 32500000 = 17500000 profit; 17500000 / 50000000 = 35 %.
  report.total_production = 25000;
  report.market_price = 2000;
  report.gross_revenue = 50000000;
  report.total_production_cost = 32500000;
  report.net_profit = 17500000;
  report.margin_percent = 35;
  report.cost_per_unit = 1300;
  report.feasibility_status = "PROFITABLE_HEALTHY";
  // In the general format the default precision of 6 gives 5e+07 for 50000000, which needs 8
  // significant digits, while 25000 fits and prints plainly. The general case is listed first, so
  // it runs before any switch to two decimals.
  const struct {
    bool fixed;
    std::vector<std::string> values;
  } kCases[] = {
      {false, {"25000", "2000", "5e+07", "3.25e+07", "1300", "1.75e+07", "35"}},
      {true,
       {"25000.00", "2000.00", "50000000.00", "32500000.00", "1300.00", "17500000.00", "35.00"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixed ? "two decimals" : "general");
    CapturedOutput output;
    // Only the fixed case switches the stream before rendering; the check below confirms the
    // render itself leaves the format as it found it.
    if (c.fixed) UseFixedTwoDecimals(std::cout);
    RenderFinanceDashboard(report);
    EXPECT_EQ(output.Out(), FinanceDashboard(c.values));
    EXPECT_EQ(output.Err(), "");
    EXPECT_EQ(InFixedFormat(), c.fixed);
  }
}

// ---------------------------------------------------------------------------
// AI insights dashboard
// ---------------------------------------------------------------------------

// InsightDashboard returns the dashboard text of the given parts; |figures|
// holds the figure lines, each with its line end.
std::string InsightDashboard(const std::string& job_id, const std::string& type,
                             const std::string& accuracy, const std::string& summary,
                             const std::string& figures, const std::vector<std::string>& items) {
  // The accuracy string gets " %" appended. Each recommendation item must already carry its own
  // indent and line end, since they are joined with nothing between them.
  std::string text = "\n" + kRule + "\n" +
                     "       VELTARO LAPTOP AI DATA PROCESSING & INTELLIGENCE DASHBOARD   \n" +
                     kRule + "\n" + " AI Job ID          : " + job_id + "\n" +
                     " Tipe Analisis AI   : " + type + "\n" + " Tingkat Akurasi AI : " + accuracy +
                     " %\n" + kThinRule + "\n" + " Ringkasan AI       : " + summary + "\n" +
                     figures + " Rintisan Rekomendasi AI:\n";
  for (const std::string& item : items) text += item;
  return text + kRule + "\n\n";
}

// Accuracy is left at its default, which the expectations show as 98.5 in the general format.
AIDataInsight Insight(std::int32_t anomaly_count, double forecast_yield, double estimated_savings) {
  AIDataInsight insight;
  insight.job_id = "ai_job_1";
  insight.analysis_type = "CUSTOM";
  insight.anomaly_count = anomaly_count;
  insight.forecast_yield = forecast_yield;
  insight.estimated_savings = estimated_savings;
  insight.summary = "S";
  return insight;
}

// Each figure line is chosen by its own value alone, above zero only; the
// accuracy and the yield print in the general format until a savings line
// switches the stream to two decimals.
TEST(InsightDashboardTest, ShowsOnlyFiguresAboveZero) {
  // Negative values print no line, like zero. The 0.004 savings still prints because it is above
  // zero, yet it shows as 0.00 after rounding to two decimals. The savings cases come last,
  // because a savings line switches the stream to two decimals.
  const struct {
    std::int32_t anomaly_count;
    double forecast_yield;
    double estimated_savings;
    const char* figures;
  } kCases[] = {
      {0, 0, 0, ""},
      {-1, -5, -10, ""},
      {1, 0, 0, " Temuan Anomali AI  : 1 Potensi Penyimpangan\n"},
      {0, 0.5, 0, " Estimasi Panen AI  : 0.5 Kg / Unit\n"},
      {0, 48500, 0, " Estimasi Panen AI  : 48500 Kg / Unit\n"},
      {0, 0, 0.004, " Potensi Hemat Biaya: Rp 0.00 / Bulan\n"},
      {3, 1250.75, 2e6,
       " Temuan Anomali AI  : 3 Potensi Penyimpangan\n"
       " Estimasi Panen AI  : 1250.75 Kg / Unit\n"
       " Potensi Hemat Biaya: Rp 2000000.00 / Bulan\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.figures);
    CapturedOutput output;
    RenderInsightDashboard(Insight(c.anomaly_count, c.forecast_yield, c.estimated_savings));
    EXPECT_EQ(output.Out(), InsightDashboard("ai_job_1", "CUSTOM", "98.5", "S", c.figures, {}));
    // The stream is in fixed two-decimal form after a render exactly when a savings line was
    // printed.
    EXPECT_EQ(InFixedFormat(), c.estimated_savings > 0);
  }
}

// The savings line switches standard output to two decimals for good.
TEST(InsightDashboardTest, ASavingsLineSwitchesLaterOutputToTwoDecimals) {
  // One capture spans both renders. Clear drops the first dashboard, so only the second is
  // compared, and it still shows the first render's two-decimal format: 98.4 prints as 98.40 and
  // 48500 as 48500.00.
  CapturedOutput output;
  AIDataInsight forecast = Insight(0, 48500, 0);
  forecast.accuracy_percent = 98.4;
  RenderInsightDashboard(Insight(0, 0, 14500000));
  output.Clear();
  RenderInsightDashboard(forecast);
  EXPECT_EQ(output.Out(), InsightDashboard("ai_job_1", "CUSTOM", "98.40", "S",
                                           " Estimasi Panen AI  : 48500.00 Kg / Unit\n", {}));
}

TEST(InsightDashboardTest, NumbersTheRecommendationsUnpadded) {
  // Eleven items check that two-digit numbers get the same three-space indent with no padding, as
  // in "   11. R11".
  const std::vector<std::size_t> kCounts = {0, 1, 11};
  for (const std::size_t count : kCounts) {
    SCOPED_TRACE(count);
    CapturedOutput output;
    AIDataInsight insight;  // new: its default accuracy shows
    std::vector<std::string> items;
    for (std::size_t i = 1; i <= count; ++i) {
      insight.recommendations.push_back("R" + std::to_string(i));
      items.push_back("   " + std::to_string(i) + ". R" + std::to_string(i) + "\n");
    }
    RenderInsightDashboard(insight);
    // A default insight has an empty job id, type and summary, and shows no figure lines, so its
    // counts are not above zero.
    EXPECT_EQ(output.Out(), InsightDashboard("", "", "98.5", "", "", items));
    EXPECT_EQ(output.Err(), "");
  }
}

}  // namespace
}  // namespace Veltaro
