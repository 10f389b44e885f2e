#include "ui/language_texts.h"

#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "settings/system_dirs.h"

namespace zarn {

namespace {

struct TextField {
  const char* key;
  std::string LanguageTexts::*field;
};

// The read order; the record keeps its own field order.
constexpr TextField kReadOrder[] = {
    {"ProgressBarInfoDefault", &LanguageTexts::ProgressBarInfoDefault},
    {"ProgressCaption", &LanguageTexts::ProgressCaption},
    {"ProgressCOMServerRegister", &LanguageTexts::ProgressCOMServerRegister},
    {"ProgressExecuteExe", &LanguageTexts::ProgressExecuteExe},
    {"ProgressFileCopy", &LanguageTexts::ProgressFileCopy},
    {"ProgressFontCopyRegister", &LanguageTexts::ProgressFontCopyRegister},
    {"ProgressInfo", &LanguageTexts::ProgressInfo},
    {"ProgressNewFolder", &LanguageTexts::ProgressNewFolder},
};

// An ordinary file only: a folder, or a hidden or system file, does not count as the language's
// file. A name with a wildcard names no file (Windows cannot hold one), though the listing would
// take it as a pattern and find another file.
bool IsOrdinaryFile(const std::string& path) {
  const std::size_t name = path.find_last_of('\\');
  if (path.find_first_of("*?", name == std::string::npos ? 0 : name) != std::string::npos) {
    return false;
  }
  WIN32_FIND_DATAA data = {};
  const HANDLE find = Api().FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  Api().FindClose(find);
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (data.dwFileAttributes & kNotOrdinary) == 0;
}

}  // namespace

const ProfileSnapshot& LanguageFiles::Read(const std::string& file) {
  auto found = read_.find(file);
  if (found == read_.end()) found = read_.emplace(file, ProfileSnapshot::Read(file)).first;
  return found->second;
}

void LoadLanguageTexts(LanguageTexts& texts, std::string& language) {
  LanguageFiles files;
  LoadLanguageTexts(texts, language, files);
}

void LoadLanguageTexts(LanguageTexts& texts, std::string& language, LanguageFiles& files) {
  if (language.find_first_not_of(' ') == std::string::npos) language = "DE";
  // The file is chosen once and read once for all eight texts, so they come from one version
  // of it; every field is overwritten, so nothing of the previous client's language survives.
  const ProfileSnapshot& file = files.Read(LanguageFileOf(language));
  for (const TextField& t : kReadOrder) texts.*t.field = file.Get("Values", t.key);
}

std::vector<std::string> LanguageTextKeys() {
  std::vector<std::string> keys;
  for (const TextField& t : kReadOrder) keys.emplace_back(t.key);
  return keys;
}

std::string LanguageFileOf(const std::string& language) {
  return LanguageFileFor(GetWindowsDir(), language);
}

std::string LanguageFileFor(const std::string& windowsDir, const std::string& language) {
  const std::string candidate = windowsDir + "\\ZarnLanguage_" + upperAnsi(language) + ".ini";
  // The German file is not tested: when it is missing too, every text reads empty.
  return IsOrdinaryFile(candidate) ? candidate : windowsDir + "\\ZarnLanguage_DE.ini";
}

std::string GetLanguageText(const std::string& language, const std::string& key) {
  return ProfileSnapshot::Read(LanguageFileOf(language)).Get("Values", key);
}

}  // namespace zarn
