/*
 * Checks the translation engine through its static calls: translate maps a key and a language code
 * to text, get_language_display_name maps a code to a flagged name, and get_supported_languages
 * lists the codes. Each row runs under SCOPED_TRACE so that a failure names its key and language.
 * Lookups are exact. A code that differs in case or by a trailing space counts as unknown. For
 * text it falls back to the Indonesian entry, and for display names to the code itself.
 */
#include "brevimo/i18n_engine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brevimo {
namespace {

// Covers every pairing of the two keys with the seven codes that SupportedLanguagesInOrder lists,
// so a missing entry for either key in any language fails here.
TEST(I18nEngineTest, TranslatesEveryKeyAndLanguage) {
  static const struct {
    const char* key;
    const char* lang;
    const char* text;
  } kCases[] = {
      {"login_title", "id", "Masuk Sistem Aman (Zero-Trust)"},
      {"login_title", "en", "Secure Login (Zero-Trust)"},
      {"login_title", "ar", "تسجيل دخول آمن (Zero-Trust)"},
      {"login_title", "zh", "安全登录 (零信任)"},
      {"login_title", "es", "Inicio de Sesión Seguro (Zero-Trust)"},
      {"login_title", "fr", "Connexion Sécurisée (Zero-Trust)"},
      {"login_title", "de", "Sichere Anmeldung (Zero-Trust)"},
      {"tab_procurement", "id", "📦 Pengadaan & Approval Hierarki"},
      {"tab_procurement", "en", "📦 Procurement & Approval Hierarchy"},
      {"tab_procurement", "ar", "📦 المشتريات والتسلسل الهرمي للموافقات"},
      {"tab_procurement", "zh", "📦 采购与层级审批流程"},
      {"tab_procurement", "es", "📦 Adquisiciones y Jerarquía de Aprobación"},
      {"tab_procurement", "fr", "📦 Approvisionnement & Hiérarchie d'Approbation"},
      {"tab_procurement", "de", "📦 Beschaffung & Genehmigungshierarchie"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "/" + c.lang);
    EXPECT_EQ(I18nEngine::translate(c.key, c.lang), c.text);
  }
}

// An unknown language falls back to the "id" text, not to English. The key itself comes back only
// when it has no entry at all, as "unknown_key" does even under "id". The "Login_Title" row shows
// that keys also match case-sensitively.
TEST(I18nEngineTest, FallsBackToIndonesianThenToTheKey) {
  static const struct {
    const char* key;
    const char* lang;
    const char* text;
  } kCases[] = {
      {"tab_procurement", "ja", "📦 Pengadaan & Approval Hierarki"},
      {"tab_procurement", "EN", "📦 Pengadaan & Approval Hierarki"},
      {"tab_procurement", "", "📦 Pengadaan & Approval Hierarki"},
      {"login_title", "en ", "Masuk Sistem Aman (Zero-Trust)"},
      {"unknown_key", "id", "unknown_key"},
      {"unknown_key", "en", "unknown_key"},
      {"Login_Title", "en", "Login_Title"},
      {"", "id", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "/" + c.lang);
    EXPECT_EQ(I18nEngine::translate(c.key, c.lang), c.text);
  }
}

// The emoji and flags spelled as bytes, so that a source file saved in
// another encoding cannot make both sides of the comparison wrong alike.
TEST(I18nEngineTest, EmojiAndFlagsAreUtf8) {
  // Five bytes: the four UTF-8 bytes of the package emoji, then the space. A flag takes nine
  // bytes: two four-byte regional-indicator symbols, then the space.
  EXPECT_EQ(I18nEngine::translate("tab_procurement", "de").substr(0, 5),
            "\xF0\x9F\x93\xA6 ");  // U+1F4E6 PACKAGE
  EXPECT_EQ(I18nEngine::get_language_display_name("id").substr(0, 9),
            "\xF0\x9F\x87\xAE\xF0\x9F\x87\xA9 ");  // U+1F1EE U+1F1E9
  EXPECT_EQ(I18nEngine::get_language_display_name("en").substr(0, 9),
            "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7 ");  // U+1F1EC U+1F1E7
}

// The vector comparison checks order as well as membership, so the same seven codes in another
// order fail.
TEST(I18nEngineTest, SupportedLanguagesInOrder) {
  const std::vector<std::string> expected = {"id", "en", "ar", "zh", "es", "fr", "de"};
  EXPECT_EQ(I18nEngine::get_supported_languages(), expected);
}

// Unlike translate, an unknown code yields itself rather than the Indonesian name, e.g. "EN" gives
// "EN".
TEST(I18nEngineTest, DisplayNames) {
  static const struct {
    const char* code;
    const char* name;
  } kCases[] = {
      {"id", "🇮🇩 Bahasa Indonesia"},
      {"en", "🇬🇧 English"},
      {"ar", "🇸🇦 العربية (Arabic)"},
      {"zh", "🇨🇳 简体中文 (Chinese)"},
      {"es", "🇪🇸 Español (Spanish)"},
      {"fr", "🇫🇷 Français (French)"},
      {"de", "🇩🇪 Deutsch (German)"},
      {"xx", "xx"},
      {"", ""},
      {"EN", "EN"},
      {"id ", "id "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(I18nEngine::get_language_display_name(c.code), c.name);
  }
}

}  // namespace
}  // namespace brevimo
