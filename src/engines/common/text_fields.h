// Splitting the text forms the engines accept into their fields: session
// tokens and stored password hashes. Their numbers are read by
// common/decimal.h.
#ifndef BREVIMO_ENGINES_COMMON_TEXT_FIELDS_H_
#define BREVIMO_ENGINES_COMMON_TEXT_FIELDS_H_

#include <string>
#include <vector>

namespace brevimo {

// SplitFields splits |text| at every |separator| from left to right, the way
// repeated std::getline does: an empty field at the start or between two
// separators counts, an empty remainder after a final separator does not.
// "a:b:" gives two fields, ":a" two, "a::b" three and "" none.
inline std::vector<std::string> SplitFields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace brevimo

#endif  // BREVIMO_ENGINES_COMMON_TEXT_FIELDS_H_
