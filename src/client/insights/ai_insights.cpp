// AI data processing: the canned results and the jobs that hand them out.
#include "client/insights/ai_insights.h"

#include <cstdint>
#include <iterator>
#include <string_view>

#include "client/common/clock.h"

namespace Veltaro {
namespace {

// Every job reports this accuracy; 98.5 shows only on an insight no job made.
constexpr double kJobAccuracyPercent = 98.4;

// CannedAnalysis is the fixed result of one recognised analysis type.
struct CannedAnalysis {
  std::string_view type;
  std::int32_t anomaly_count;
  double forecast_yield;     // Kg per unit
  double estimated_savings;  // rupiah per month
  const char* summary;
  const char* recommendations[2];
};

// The figures inside the summaries are fixed wording, not the fields.
constexpr CannedAnalysis kCannedAnalyses[] = {
    {"ANOMALY_DETECTION",
     2,
     0.0,
     0.0,
     "AI Anomaly Engine: Menemukan 2 lonjakan tonase tak biasa di Blok A12 "
     "(+42% vs historis) dan 3 klaim jam lembur EHS tanpa sinyal GPS aktif.",
     {"Lakukan audit fisik bersama Tim QC/QA ke Blok A12.",
      "Konfirmasi ulang geofencing staf EHS dengan Supervisor area."}},
    {"YIELD_FORECASTING",
     0,
     48500.0,
     0.0,
     "AI Forecast Engine: Estimasi total panen komoditas bulan depan "
     "diproyeksikan 48.500 Kg (Tingkat Akurasi Model AI: 97.2%).",
     {"Siapkan armada ritase logistik pengangkutan tambahan.",
      "Alokasikan kapasitas ruang gudang komoditas."}},
    {"COST_OPTIMIZATION",
     0,
     0.0,
     14500000.0,
     "AI Cost Optimizer: Potensi penghematan biaya Rp 14.500.000 / bulan dengan "
     "optimasi rute armada BBM solar dan efisiensi jam lembur driver GA.",
     {"Terapkan rute pengangkutan terdistribusi hemat solar.",
      "Rasionalisasikan jam kerja pengemudi GA."}},
};

// Any other type, the empty one included, gets the general summary.
constexpr char kGeneralSummary[] =
    "AI Executive Operational Summary: Kinerja PT berada dalam kondisi "
    "'EXCELLENT_HEALTHY'. Marjin keuntungan stabil di 53.5% dengan tingkat "
    "kepatuhan presensi 98.6%.";
constexpr char kGeneralRecommendation[] = "Pertahankan SOP divisi operasional.";

}  // namespace

AIDataInsight RunCannedAnalysis(const std::string& analysis_type) {
  AIDataInsight insight;
  insight.job_id = NanosecondId("ai_job_");
  insight.analysis_type = analysis_type;
  insight.accuracy_percent = kJobAccuracyPercent;

  // Exact, case-sensitive match: the type names are identifiers, not words.
  for (const CannedAnalysis& canned : kCannedAnalyses) {
    if (canned.type != analysis_type) continue;
    insight.anomaly_count = canned.anomaly_count;
    insight.forecast_yield = canned.forecast_yield;
    insight.estimated_savings = canned.estimated_savings;
    insight.summary = canned.summary;
    insight.recommendations.assign(std::begin(canned.recommendations),
                                   std::end(canned.recommendations));
    return insight;
  }
  insight.summary = kGeneralSummary;
  insight.recommendations = {kGeneralRecommendation};
  return insight;
}

}  // namespace Veltaro
