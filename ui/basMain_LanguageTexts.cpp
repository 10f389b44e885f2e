// PLACEHOLDER until the language texts are built: every text is empty.
#include "ui/basMain_LanguageTexts.h"

namespace zarn {

LanguageTexts Texts;

void LoadLanguageTexts(std::string& language) {
  if (language.find_first_not_of(' ') == std::string::npos) language = "DE";
  Texts = LanguageTexts{};
}

std::string GetLanguageText(const std::string&, const std::string&) { return {}; }

}  // namespace zarn
