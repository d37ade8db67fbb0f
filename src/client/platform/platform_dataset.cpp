// The fixed dataset that the simulated platform server hands out.
#include "veltaro/platform_server.h"

namespace Veltaro {

// Each call builds a new dataset from fixed records, so changes a caller makes to one result never
// reach a later call. Only the operational messages take |company_id|; the attendances and
// submissions are the same for every company.
ServerDataset SimulatedPlatformServer::Dataset(const std::string& company_id,
                                               bool include_confidential) {
  // Any field not filled in below stays default-constructed, so whistleblower_incidents is an
  // empty list unless |include_confidential| is true.
  ServerDataset data;

  data.attendances = {
      AttendanceRecord{"att_101", "EMP_001", "Wahyu Lesmana", "2026-08-26", "07:15:00", "16:05:00",
                       -2.2345, 111.4321, "PRESENT"},
      AttendanceRecord{"att_102", "EMP_002", "Nur Aini", "2026-08-26", "07:28:10", "16:00:00",
                       -2.235, 111.4325, "PRESENT"},
  };

  // The records are built by position, so each value must stay in the order of its struct's
  // fields.
  data.submissions = {
      SubmissionRecord{"sub_201", "EMP_003", "Yusuf Hakim", "CUTI", "Acara Keluarga di Luar Kota",
                       "2026-08-28", "2026-08-30", 0.0, "APPROVED_BY_SUPERVISOR"},
      SubmissionRecord{"sub_202", "EMP_004", "Rina Marlina", "LEAVE_ALLOWANCE",
                       "Tunjangan Cuti Tahunan Kebun", "2026-09-01", "2026-09-05", 2500000.0,
                       "PENDING_SUPERVISOR"},
  };

  // Whistleblower reports never leave the server for a role that may not
  // handle them.
  if (include_confidential) {
    // This is the only place a whistleblower incident is added, so a caller that passes false gets
    // none at all.
    data.whistleblower_incidents = {
        WhistleblowerIncident{"lapor_301", "SEXUAL_HARASSMENT", true, "PELAPOR RAHASIA (ANONYMOUS)",
                              "Laporan perlakuan tidak sopan di lokasi mess kebun", "2026-08-25",
                              "Mess Karyawan Blok B", "RECEIVED"},
    };
  }

  // Each message is stamped with the caller's |company_id|, so the same two messages turn up under
  // whatever company asks.
  data.operational_messages = {
      OperationalMessage{"msg_vt_01", company_id, "ESTATE_01", "Ir. H. Suparman (Manager Kebun)",
                         "MANAGER", "ALL", "SOP_INSTRUCTION",
                         "Instruksi Pelaksanaan Panen Matang 5/1 Blok C",
                         "Ditekankan kepada seluruh Mandor Panen untuk memverifikasi kriteria "
                         "buah matang (brondolan lepas >= 5) sebelum diturunkan ke TPH.",
                         "URGENT", "2026-11-05 06:30:00", false},
      OperationalMessage{"msg_vt_02", company_id, "ESTATE_01", "Koordinator K3 / HSE", "QC_QA",
                         "ALL", "FIELD_ALERT",
                         "Peringatan Waspada Curah Hujan Tinggi & Jalur Licin",
                         "Harap pengemudi DT buah dan traksi membatasi kecepatan maksimal 20 "
                         "km/jam pada jalan poros afdeling.",
                         "NORMAL", "2026-11-05 08:00:00", true},
  };

  // Returned by value: the caller owns the vectors it receives.
  return data;
}

}  // namespace Veltaro
