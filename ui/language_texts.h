// The eight progress texts of the client at hand, read from its language file in the Windows
// directory (ZarnLanguage_XX.ini, section [Values]); the German file stands in for a missing one.
#pragma once

#include <string>
#include <vector>

namespace zarn {

struct LanguageTexts {
  std::string ProgressCaption;
  std::string ProgressInfo;
  std::string ProgressBarInfoDefault;
  std::string ProgressFileCopy;
  std::string ProgressFontCopyRegister;
  std::string ProgressCOMServerRegister;
  std::string ProgressNewFolder;
  std::string ProgressExecuteExe;
};

// Overwrites all eight texts. A blank language sets the caller's variable to "DE".
void LoadLanguageTexts(LanguageTexts& texts, std::string& language);

// The eight keys of the [Values] section, in the order they are read.
std::vector<std::string> LanguageTextKeys();

// The file the texts of language come from: the language's own file in windowsDir when it is
// an ordinary file there, else the German file (which may be missing too).
std::string LanguageFileFor(const std::string& windowsDir, const std::string& language);

// key's value in the language's file, or in the German file when the language has none.
std::string GetLanguageText(const std::string& language, const std::string& key);

}  // namespace zarn
