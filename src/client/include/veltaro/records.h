// The records a synchronisation pulls from the platform and the workflows
// work on.
#ifndef VELTARO_RECORDS_H_
#define VELTARO_RECORDS_H_

#include <string>

namespace Veltaro {

struct AttendanceRecord {
  std::string id;
  std::string employee_id;
  std::string employee_name;
  std::string date;            // YYYY-MM-DD
  std::string check_in_time;   // HH:MM:SS
  std::string check_out_time;  // HH:MM:SS
  double latitude = 0.0;
  double longitude = 0.0;
  std::string status;
};

struct SubmissionRecord {
  std::string id;
  std::string employee_id;
  std::string employee_name;
  std::string type;
  std::string reason;
  std::string start_date;  // YYYY-MM-DD
  std::string end_date;    // YYYY-MM-DD
  double amount = 0.0;     // rupiah; 0 for a request without money
  std::string status;
};

struct WhistleblowerIncident {
  std::string id;
  std::string category;
  bool is_anonymous = false;
  std::string reporter_name;
  std::string description;
  std::string incident_date;  // YYYY-MM-DD
  std::string location;
  std::string status;
};

struct OperationalMessage {
  std::string id;
  std::string company_id;
  std::string estate_id;
  std::string sender_name;
  std::string sender_role;
  std::string target_role;  // "ALL" addresses every role
  std::string message_type;
  std::string title;
  std::string content;
  std::string priority;
  std::string sent_at;  // YYYY-MM-DD HH:MM:SS
  bool is_read = false;
};

}  // namespace Veltaro

#endif  // VELTARO_RECORDS_H_
