// translate and get_language_display_name on arbitrary keys and codes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "brevimo/i18n_engine.h"
#include "fuzz_check.h"

using brevimo::I18nEngine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(64);
  const std::string lang = input.ConsumeRemainingBytesAsString();
  const std::vector<std::string> languages = I18nEngine::get_supported_languages();
  const bool known_key = key == "login_title" || key == "tab_procurement";
  const bool known_lang = std::find(languages.begin(), languages.end(), lang) != languages.end();

  const std::string text = I18nEngine::translate(key, lang);
  if (!known_key) {
    FUZZ_CHECK(text == key);
  } else {
    // A known key always has a text of its own, in the language asked for or
    // in Indonesian.
    FUZZ_CHECK(text != key);
    FUZZ_CHECK(text == I18nEngine::translate(key, known_lang ? lang : "id"));
  }

  const std::string name = I18nEngine::get_language_display_name(lang);
  FUZZ_CHECK(known_lang ? name != lang : name == lang);
  return 0;
}
