#include "brevimo/i18n_engine.h"

#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace brevimo {
namespace {

using TextsByLanguage = std::unordered_map<std::string, std::string>;
using TranslationTable = std::unordered_map<std::string, TextsByLanguage>;

// NATIVE_I18N is built on first use rather than at namespace scope, so that a
// translation asked for by another file's static initialiser never meets an
// empty table. It is read-only once built, and C++11 guarantees the one-time
// construction is thread-safe.
const TranslationTable& NativeI18n() {
  static const TranslationTable NATIVE_I18N = {
      {"login_title",
       {
           {"id", "Masuk Sistem Aman (Zero-Trust)"},
           {"en", "Secure Login (Zero-Trust)"},
           {"ar", "تسجيل دخول آمن (Zero-Trust)"},
           {"zh", "安全登录 (零信任)"},
           {"es", "Inicio de Sesión Seguro (Zero-Trust)"},
           {"fr", "Connexion Sécurisée (Zero-Trust)"},
           {"de", "Sichere Anmeldung (Zero-Trust)"},
       }},
      {"tab_procurement",
       {
           {"id", "📦 Pengadaan & Approval Hierarki"},
           {"en", "📦 Procurement & Approval Hierarchy"},
           {"ar", "📦 المشتريات والتسلسل الهرمي للموافقات"},
           {"zh", "📦 采购与层级审批流程"},
           {"es", "📦 Adquisiciones y Jerarquía de Aprobación"},
           {"fr", "📦 Approvisionnement & Hiérarchie d'Approbation"},
           {"de", "📦 Beschaffung & Genehmigungshierarchie"},
       }},
  };
  return NATIVE_I18N;
}

struct Language {
  const char* code;
  const char* display_name;  // regional-indicator flag, a blank, the name
};

// The supported languages in their fixed order; the one place that lists them.
constexpr Language kLanguages[] = {
    {"id", "🇮🇩 Bahasa Indonesia"},   {"en", "🇬🇧 English"},           {"ar", "🇸🇦 العربية (Arabic)"},
    {"zh", "🇨🇳 简体中文 (Chinese)"}, {"es", "🇪🇸 Español (Spanish)"}, {"fr", "🇫🇷 Français (French)"},
    {"de", "🇩🇪 Deutsch (German)"},
};

}  // namespace

std::string I18nEngine::translate(const std::string& key, const std::string& lang) {
  const TranslationTable& table = NativeI18n();
  const auto entry = table.find(key);
  if (entry == table.end()) return key;
  const TextsByLanguage& texts = entry->second;
  auto text = texts.find(lang);
  if (text != texts.end()) return text->second;
  text = texts.find("id");
  if (text != texts.end()) return text->second;
  return key;
}

std::vector<std::string> I18nEngine::get_supported_languages() {
  std::vector<std::string> codes;
  codes.reserve(std::size(kLanguages));
  for (const Language& language : kLanguages) codes.emplace_back(language.code);
  return codes;
}

std::string I18nEngine::get_language_display_name(const std::string& code) {
  for (const Language& language : kLanguages) {
    if (code == language.code) return language.display_name;
  }
  return code;
}

}  // namespace brevimo
