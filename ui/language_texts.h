// The progress texts of the client at hand, read from its language file in the Windows directory
// (ZarnLanguage_XX.ini, section [Values]); the German file stands in for a missing one. One table
// names every text with its key.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "settings/profile_snapshot.h"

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

// The language files one run has read, each read once however many clients name it.
class LanguageFiles {
 public:
  const ProfileSnapshot& Read(const std::string& file);

 private:
  std::map<std::string, ProfileSnapshot> read_;
};

// Overwrites every text from one read of the language's file (or of the German file when
// the language has none). A blank language sets the caller's variable to "DE".
void LoadLanguageTexts(LanguageTexts& texts, std::string& language);
// The same, taking the file from those the run has read already.
void LoadLanguageTexts(LanguageTexts& texts, std::string& language, LanguageFiles& files);

// The file a language's texts come from: its own, or the German file when it has none.
std::string LanguageFileOf(const std::string& language);

// Every text of the record with its key in [Values], in the order they are read.
struct LanguageTextKind {
  const char* key;
  std::string LanguageTexts::*text;
};
std::vector<LanguageTextKind> LanguageTextKinds();

// The keys of those texts, in the same order.
std::vector<std::string> LanguageTextKeys();

// The file the texts of language come from: the language's own file in windowsDir when it is
// an ordinary file there, else the German file (which may be missing too).
std::string LanguageFileFor(const std::string& windowsDir, const std::string& language);

// key's value in the language's file, or in the German file when the language has none.
std::string GetLanguageText(const std::string& language, const std::string& key);

}  // namespace zarn
