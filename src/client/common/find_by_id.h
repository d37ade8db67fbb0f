// The one lookup rule of the client's lists.
#ifndef VELTARO_CLIENT_COMMON_FIND_BY_ID_H_
#define VELTARO_CLIENT_COMMON_FIND_BY_ID_H_

#include <string>
#include <vector>

namespace Veltaro {

// FindFirstById returns the first record of |records|, from the front, whose
// id is |id|, or null. Identifiers are unique by convention only, so a
// second record with the same id is never reached.
template <typename Record>
Record* FindFirstById(std::vector<Record>& records, const std::string& id) {
  for (Record& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

}  // namespace Veltaro

#endif  // VELTARO_CLIENT_COMMON_FIND_BY_ID_H_
