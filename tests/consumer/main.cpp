// Uses the installed engines: prints SHA-256("abc") and a translation.
#include <iostream>

#include <brevimo/i18n_engine.h>
#include <brevimo/secure_auth_engine.h>

int main() {
  std::cout << brevimo::SecureAuthEngine::sha256("abc") << "\n"
            << brevimo::I18nEngine::translate("login_title", "en") << "\n";
  return 0;
}
