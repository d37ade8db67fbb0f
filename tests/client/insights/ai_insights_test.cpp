// AI data processing: the canned insight of each analysis type, its job id,
// and the completion line in both number formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/capture.h"
#include "veltaro/executive_desktop_app.h"

namespace Veltaro {
namespace {

using veltaro_test::CapturedOutput;

constexpr char kAnomalySummary[] =
    "AI Anomaly Engine: Menemukan 2 lonjakan tonase tak biasa di Blok A12 (+42% vs historis) "
    "dan 3 klaim jam lembur EHS tanpa sinyal GPS aktif.";
constexpr char kForecastSummary[] =
    "AI Forecast Engine: Estimasi total panen komoditas bulan depan diproyeksikan 48.500 Kg "
    "(Tingkat Akurasi Model AI: 97.2%).";
constexpr char kCostSummary[] =
    "AI Cost Optimizer: Potensi penghematan biaya Rp 14.500.000 / bulan dengan optimasi rute "
    "armada BBM solar dan efisiensi jam lembur driver GA.";
// Used for every type that is not one of the three exact names, together with kGeneralAdvice.
constexpr char kGeneralSummary[] =
    "AI Executive Operational Summary: Kinerja PT berada dalam kondisi 'EXCELLENT_HEALTHY'. "
    "Marjin keuntungan stabil di 53.5% dengan tingkat kepatuhan presensi 98.6%.";

// The AI operations need no login; the default server is never asked.
ExecutiveDesktopApp MakeApp() { return ExecutiveDesktopApp("http://localhost:3000"); }

// IsClockId tells whether |id| is "ai_job_" and a nanosecond count.
bool IsClockId(const std::string& id) {
  // Accepts 'ai_job_' followed by one or more digits with no leading zero, e.g. 'ai_job_42';
  // 'ai_job_', 'ai_job_07' and 'ai_job_4x' fail.
  const std::string prefix = "ai_job_";
  // compare on the first prefix.size() characters also fails cleanly when id is shorter than the
  // prefix.
  if (id.compare(0, prefix.size(), prefix) != 0 || id.size() == prefix.size()) return false;
  if (id[prefix.size()] == '0') return false;
  // isdigit gets an unsigned char because passing a negative char value to it is undefined
  // behaviour.
  return std::all_of(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// ---------------------------------------------------------------------------
// RunAIDataProcessing
// ---------------------------------------------------------------------------

TEST(RunAIDataProcessingTest, MatchesTheTypeExactlyAndFallsBackToTheSummary) {
  const std::vector<std::string> kGeneralAdvice = {"Pertahankan SOP divisi operasional."};
  // Matching is exact and case sensitive with no trimming, so a lowercase or space-padded name
  // falls back to the summary. Only the matched type's own number is set, the other numeric fields
  // stay 0, and accuracy is 98.4 in every case.
  const struct {
    std::string type;
    std::int32_t anomaly_count;
    double forecast_yield;
    double estimated_savings;
    const char* summary;
    std::vector<std::string> recommendations;
  } kCases[] = {
      {"ANOMALY_DETECTION",
       2,
       0,
       0,
       kAnomalySummary,
       {"Lakukan audit fisik bersama Tim QC/QA ke Blok A12.",
        "Konfirmasi ulang geofencing staf EHS dengan Supervisor area."}},
      {"YIELD_FORECASTING",
       0,
       48500,
       0,
       kForecastSummary,
       {"Siapkan armada ritase logistik pengangkutan tambahan.",
        "Alokasikan kapasitas ruang gudang komoditas."}},
      {"COST_OPTIMIZATION",
       0,
       0,
       14500000,
       kCostSummary,
       {"Terapkan rute pengangkutan terdistribusi hemat solar.",
        "Rasionalisasikan jam kerja pengemudi GA."}},
      {"anomaly_detection", 0, 0, 0, kGeneralSummary, kGeneralAdvice},
      {" ANOMALY_DETECTION", 0, 0, 0, kGeneralSummary, kGeneralAdvice},
      {"ANOMALY_DETECTION ", 0, 0, 0, kGeneralSummary, kGeneralAdvice},
      {"SENTIMENT_ANALYSIS", 0, 0, 0, kGeneralSummary, kGeneralAdvice},
      {"", 0, 0, 0, kGeneralSummary, kGeneralAdvice},
  };
  for (const auto& c : kCases) {
    // The quotes make leading or trailing spaces in the type visible in a failure trace.
    SCOPED_TRACE("type '" + c.type + "'");
    CapturedOutput output;
    ExecutiveDesktopApp app = MakeApp();
    const AIDataInsight insight = app.RunAIDataProcessing(c.type, "KEBUN_DIVISI_01");
    // analysis_type echoes the requested text even when the general summary was chosen.
    EXPECT_EQ(insight.analysis_type, c.type);
    EXPECT_EQ(insight.anomaly_count, c.anomaly_count);
    EXPECT_DOUBLE_EQ(insight.forecast_yield, c.forecast_yield);
    EXPECT_DOUBLE_EQ(insight.estimated_savings, c.estimated_savings);
    EXPECT_DOUBLE_EQ(insight.accuracy_percent, 98.4);
    EXPECT_EQ(insight.summary, c.summary);
    EXPECT_EQ(insight.recommendations, c.recommendations);
    // The line repeats the type as given, so a padded or empty type shows inside the parentheses
    // unchanged.
    EXPECT_EQ(output.Out(), "[AI LAPTOP ENGINE] Pengolahan Data (" + c.type +
                                ") Selesai diproses dengan Akurasi 98.4%\n");
    EXPECT_EQ(output.Err(), "");
  }
}

// Two calls, one with an empty unit, give the same content; only the form of each job id is
// checked, not that the two ids differ.
TEST(RunAIDataProcessingTest, StampsAClockJobIdAndIgnoresTheUnit) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  const AIDataInsight first = app.RunAIDataProcessing("YIELD_FORECASTING", "KEBUN_DIVISI_01");
  const AIDataInsight second = app.RunAIDataProcessing("YIELD_FORECASTING", "");
  // Loops over pointers so both insights share one check without being copied.
  for (const AIDataInsight* insight : {&first, &second}) {
    EXPECT_TRUE(IsClockId(insight->job_id)) << insight->job_id;
  }
  EXPECT_EQ(second.analysis_type, first.analysis_type);
  EXPECT_EQ(second.forecast_yield, first.forecast_yield);
  EXPECT_EQ(second.summary, first.summary);
  EXPECT_EQ(second.recommendations, first.recommendations);
}

// The completion line prints the accuracy in the stream's current format.
TEST(RunAIDataProcessingTest, CompletionLineFollowsTheCurrentNumberFormat) {
  CapturedOutput output;
  ExecutiveDesktopApp app = MakeApp();
  // Only estimated_savings is set; per the note on the call, rendering such an insight leaves
  // std::cout in two-decimal format.
  AIDataInsight savings;
  savings.estimated_savings = 1;
  app.RenderAIInsightsDashboard(savings);  // switches to two decimals
  // Drops the dashboard's own lines so only the completion line is compared.
  output.Clear();
  app.RunAIDataProcessing("ANOMALY_DETECTION", "KEBUN_DIVISI_01");
  EXPECT_EQ(output.Out(),
            "[AI LAPTOP ENGINE] Pengolahan Data (ANOMALY_DETECTION) Selesai diproses dengan "
            "Akurasi 98.40%\n");
}

}  // namespace
}  // namespace Veltaro
