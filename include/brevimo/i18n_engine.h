// I18nEngine: the interface texts in seven languages, with a fallback to
// Indonesian and then to the key, and the languages' display names.
#ifndef BREVIMO_I18N_ENGINE_H_
#define BREVIMO_I18N_ENGINE_H_

#include <string>
#include <vector>

namespace brevimo {

class I18nEngine {
 public:
  I18nEngine() = delete;

  // translate returns the text of |key| in |lang|, else in Indonesian, else
  // the key itself. Comparisons are exact and case-preserving.
  static std::string translate(const std::string& key, const std::string& lang);

  // get_supported_languages returns "id", "en", "ar", "zh", "es", "fr", "de".
  static std::vector<std::string> get_supported_languages();

  // get_language_display_name returns the flag and name of a supported code,
  // or the code itself.
  static std::string get_language_display_name(const std::string& code);
};

}  // namespace brevimo

#endif  // BREVIMO_I18N_ENGINE_H_
