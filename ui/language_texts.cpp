#include "ui/language_texts.h"

#include <iterator>

#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "settings/system_dirs.h"

namespace zarn {

namespace {

// A text's field bears its key's name, so no row can pair a key with another key's field.
#define ZARN_TEXT(name) \
  LanguageTextKind { #name, &LanguageTexts::name }

// Every text of the record, in read order; the record keeps its own field order.
constexpr LanguageTextKind kReadOrder[] = {
    ZARN_TEXT(ProgressBarInfoDefault),
    ZARN_TEXT(ProgressCaption),
    ZARN_TEXT(ProgressCOMServerRegister),
    ZARN_TEXT(ProgressExecuteExe),
    ZARN_TEXT(ProgressFileCopy),
    ZARN_TEXT(ProgressFontCopyRegister),
    ZARN_TEXT(ProgressInfo),
    ZARN_TEXT(ProgressNewFolder),
};

#undef ZARN_TEXT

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
  // The file is chosen once and read once for every text, so they come from one version
  // of it; every field is overwritten, so nothing of the previous client's language survives.
  const ProfileSnapshot& file = files.Read(LanguageFileOf(language));
  for (const LanguageTextKind& t : kReadOrder) texts.*t.text = file.Get("Values", t.key);
}

std::vector<LanguageTextKind> LanguageTextKinds() {
  return {std::begin(kReadOrder), std::end(kReadOrder)};
}

std::vector<std::string> LanguageTextKeys() {
  std::vector<std::string> keys;
  for (const LanguageTextKind& t : kReadOrder) keys.emplace_back(t.key);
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
