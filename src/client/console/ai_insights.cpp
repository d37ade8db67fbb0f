// AI data processing: canned insight jobs and the AI insights dashboard.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <string_view>

#include "app/clock.h"
#include "console/dashboard_rules.h"
#include "finance/number_format.h"
#include "veltaro/executive_desktop_app.h"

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

AIDataInsight ExecutiveDesktopApp::RunAIDataProcessing(const std::string& analysis_type,
                                                       const std::string& /*unit_id*/) {
  AIDataInsight insight;
  insight.job_id = NanosecondId("ai_job_");
  insight.analysis_type = analysis_type;
  insight.accuracy_percent = kJobAccuracyPercent;

  // Exact, case-sensitive match: the type names are identifiers, not words.
  const CannedAnalysis* canned = nullptr;
  for (const CannedAnalysis& candidate : kCannedAnalyses) {
    if (candidate.type == analysis_type) {
      canned = &candidate;
      break;
    }
  }
  if (canned != nullptr) {
    insight.anomaly_count = canned->anomaly_count;
    insight.forecast_yield = canned->forecast_yield;
    insight.estimated_savings = canned->estimated_savings;
    insight.summary = canned->summary;
    insight.recommendations.assign(std::begin(canned->recommendations),
                                   std::end(canned->recommendations));
  } else {
    insight.summary = kGeneralSummary;
    insight.recommendations = {kGeneralRecommendation};
  }

  std::cout << "[AI LAPTOP ENGINE] Pengolahan Data (" << insight.analysis_type
            << ") Selesai diproses dengan Akurasi " << insight.accuracy_percent << "%\n";
  return insight;
}

void ExecutiveDesktopApp::RenderAIInsightsDashboard(const AIDataInsight& insight) const {
  // Accuracy and yield print in the stream's current number format.
  std::cout << "\n"
            << kRule << "       VELTARO LAPTOP AI DATA PROCESSING & INTELLIGENCE DASHBOARD   \n"
            << kRule << " AI Job ID          : " << insight.job_id << "\n"
            << " Tipe Analisis AI   : " << insight.analysis_type << "\n"
            << " Tingkat Akurasi AI : " << insight.accuracy_percent << " %\n"
            << kThinRule << " Ringkasan AI       : " << insight.summary << "\n";

  // Each figure shows only when there is something to report.
  if (insight.anomaly_count > 0) {
    std::cout << " Temuan Anomali AI  : " << insight.anomaly_count << " Potensi Penyimpangan\n";
  }
  if (insight.forecast_yield > 0.0) {
    std::cout << " Estimasi Panen AI  : " << insight.forecast_yield << " Kg / Unit\n";
  }
  if (insight.estimated_savings > 0.0) {
    std::cout << " Potensi Hemat Biaya: Rp ";
    UseFixedTwoDecimals(std::cout);
    std::cout << insight.estimated_savings << " / Bulan\n";
  }

  std::cout << " Rintisan Rekomendasi AI:\n";
  std::size_t number = 1;
  for (const std::string& recommendation : insight.recommendations) {
    std::cout << "   " << number << ". " << recommendation << "\n";
    ++number;
  }
  std::cout << kRule << "\n";
}

}  // namespace Veltaro
