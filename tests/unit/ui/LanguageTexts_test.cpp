// The language texts: which file each key is read from, the German fallback, blank codes, and
// that every load replaces every text; the texts and their keys come from the program's table. The
// Windows directory is a temporary folder, handed to the program through the seam's
// GetWindowsDirectoryA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32api.h"
#include "support/TestSupport.h"
#include "ui/language_texts.h"

namespace zarn {
namespace {

using test::ScopedTempDir;
using test::WriteBytes;

// Every text of the record, in the order of the table's keys.
std::vector<std::string> Fields(const LanguageTexts& t) {
  std::vector<std::string> values;
  for (const LanguageTextKind& kind : LanguageTextKinds()) values.push_back(t.*kind.text);
  return values;
}

// A language file whose every value is "<tag> <key>", without the keys listed in skip.
std::string LanguageFile(const std::string& tag, const std::vector<std::string>& skip = {}) {
  std::string text = "[Other]\r\nProgressInfo=not this section\r\n[Values]\r\n";
  for (const std::string& key : LanguageTextKeys()) {
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || s == key;
    if (!skipped) text += key + "=" + tag + " " + key + "\r\n";
  }
  return text;
}

std::vector<std::string> Expected(const std::string& tag, const std::vector<std::string>& empty) {
  std::vector<std::string> values;
  for (const std::string& key : LanguageTextKeys()) {
    bool isEmpty = tag.empty();
    for (const std::string& s : empty) isEmpty = isEmpty || s == key;
    values.push_back(isEmpty ? "" : tag + " " + key);
  }
  return values;
}

class LanguageTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windowsDir_ = test::ProgramPath(dir_.path());
    Api().GetWindowsDirectoryA = [this](LPSTR buffer, UINT size) -> UINT {
      if (windowsDir_.size() + 1 > size) return static_cast<UINT>(windowsDir_.size() + 1);
      std::memcpy(buffer, windowsDir_.c_str(), windowsDir_.size() + 1);
      return static_cast<UINT>(windowsDir_.size());
    };
  }

  void Write(const std::string& name, const std::string& content) {
    WriteBytes(dir_.path() / name, content);
  }

  ScopedApiOverride api_;
  ScopedTempDir dir_;
  std::string windowsDir_;
  LanguageTexts texts_;
};

TEST(LanguageTextTable, NamesEveryTextOfTheRecordOnceUnderItsOwnKey) {
  const std::vector<LanguageTextKind> kinds = LanguageTextKinds();
  // The record holds texts only: a text without its row would never be read.
  EXPECT_EQ(sizeof(LanguageTexts), kinds.size() * sizeof(std::string));
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].key);
    EXPECT_EQ(LanguageTextKeys().at(i), kinds[i].key);
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(std::string(kinds[j].key), kinds[i].key) << "a key read twice";
      EXPECT_NE(kinds[j].text, kinds[i].text) << "a field filled twice";
    }
  }
}

TEST_F(LanguageTextsTest, ChoosesTheLanguageFileOrTheGermanOne) {
  struct Case {
    const char* name;
    bool withGerman;
    bool withEnglish;
    const char* code;
    const char* codeAfter;  // the caller's variable after the call
    const char* tag;        // which file the values come from; "" for none
    std::vector<std::string> emptyKeys;
  };
  const Case cases[] = {
      {"lower case code", true, true, "en", "en", "EN", {"ProgressInfo"}},
      {"mixed case code", true, true, "En", "En", "EN", {"ProgressInfo"}},
      {"upper case code", true, true, "EN", "EN", "EN", {"ProgressInfo"}},
      {"code without a file", true, true, "FR", "FR", "DE", {}},
      {"empty code", true, true, "", "DE", "DE", {}},
      {"code of spaces", true, true, "   ", "DE", "DE", {}},
      // A code that is not blank is used as it stands: " en" names no file.
      {"code with a leading space", true, true, " en", " en", "DE", {}},
      {"German code", true, true, "de", "de", "DE", {}},
      // A code with a wildcard names no file, though a listing by that pattern finds one.
      {"code of a star", true, true, "*", "*", "DE", {}},
      {"code with a question mark", true, true, "E?", "E?", "DE", {}},
      {"code ending in a star", true, true, "D*", "D*", "DE", {}},
      {"no file at all", false, false, "EN", "EN", "", {}},
      {"no German file, no language file", false, true, "FR", "FR", "", {}},
      {"language file without the German one", false, true, "EN", "EN", "EN", {"ProgressInfo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::fs::remove_all(dir_.path());
    test::fs::create_directories(dir_.path());
    if (c.withGerman) Write("ZarnLanguage_DE.ini", LanguageFile("DE"));
    // The English file lacks ProgressInfo, which the German one has.
    if (c.withEnglish) Write("ZarnLanguage_EN.ini", LanguageFile("EN", {"ProgressInfo"}));
    std::string code = c.code;
    LoadLanguageTexts(texts_, code);
    EXPECT_EQ(code, c.codeAfter);
    EXPECT_EQ(Fields(texts_), Expected(c.tag, c.emptyKeys));
  }
}

TEST_F(LanguageTextsTest, NotAnOrdinaryFileCountsAsMissing) {
  struct Case {
    const char* name;
    DWORD addAttributes;
    bool asFolder;
    const char* tag;
  };
  const Case cases[] = {
      {"ordinary file", 0, false, "EN"},
      {"read-only file still counts", FILE_ATTRIBUTE_READONLY, false, "EN"},
      {"hidden file", FILE_ATTRIBUTE_HIDDEN, false, "DE"},
      {"system file", FILE_ATTRIBUTE_SYSTEM, false, "DE"},
      {"folder of that name", 0, true, "DE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride scoped;
    test::fs::remove_all(dir_.path());
    test::fs::create_directories(dir_.path());
    Write("ZarnLanguage_DE.ini", LanguageFile("DE"));
    if (c.asFolder) {
      test::fs::create_directories(dir_.path() / "ZarnLanguage_EN.ini");
    } else {
      Write("ZarnLanguage_EN.ini", LanguageFile("EN"));
    }
    // Attributes come through the listing; the real hidden and system bits are not portable
    // to the host, so they are added to what the real call reports.
    const auto realFind = Api().FindFirstFileA;
    Api().FindFirstFileA = [realFind, c](LPCSTR pattern, LPWIN32_FIND_DATAA data) {
      const HANDLE h = realFind(pattern, data);
      if (h != INVALID_HANDLE_VALUE) data->dwFileAttributes |= c.addAttributes;
      return h;
    };
    std::string code = "EN";
    LoadLanguageTexts(texts_, code);
    EXPECT_EQ(Fields(texts_), Expected(c.tag, {}));
  }
}

// One run reads each file once: the language's file is looked for once, and the file chosen (here
// the German one, FR having none) is opened once for every text; no profile call is made.
TEST_F(LanguageTextsTest, LooksForTheFileOnceAndReadsItOnceForEveryText) {
  Write("ZarnLanguage_DE.ini", LanguageFile("DE"));
  std::vector<std::string> filesOpened;
  int searches = 0;
  int profileCalls = 0;
  Api().GetPrivateProfileStringA = [&](LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR) {
    ++profileCalls;
    return DWORD{0};
  };
  const auto realOpen = Api().CreateFileA;
  Api().CreateFileA = [&, realOpen](LPCSTR name, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                    HANDLE templateFile) {
    filesOpened.push_back(name);
    return realOpen(name, access, share, security, disposition, flags, templateFile);
  };
  const auto realFind = Api().FindFirstFileA;
  Api().FindFirstFileA = [&, realFind](LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    ++searches;
    EXPECT_EQ(std::string(pattern), windowsDir_ + "\\ZarnLanguage_FR.ini");
    return realFind(pattern, data);
  };
  std::string code = "fr";
  LoadLanguageTexts(texts_, code);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(profileCalls, 0);
  EXPECT_EQ(filesOpened, std::vector<std::string>{windowsDir_ + "\\ZarnLanguage_DE.ini"});
  EXPECT_EQ(Fields(texts_), Expected("DE", {}));
}

TEST_F(LanguageTextsTest, ASecondLoadReplacesEveryText) {
  Write("ZarnLanguage_DE.ini", LanguageFile("DE"));
  Write("ZarnLanguage_EN.ini", LanguageFile("EN", {"ProgressInfo", "ProgressFileCopy"}));
  std::string german = "DE";
  LoadLanguageTexts(texts_, german);
  ASSERT_EQ(Fields(texts_), Expected("DE", {}));
  std::string english = "EN";
  LoadLanguageTexts(texts_, english);
  EXPECT_EQ(Fields(texts_), Expected("EN", {"ProgressInfo", "ProgressFileCopy"}));
}

TEST_F(LanguageTextsTest, ValuesArriveTrimmedAndPlaceholdersUntouched) {
  Write("ZarnLanguage_DE.ini",
        "[Values]\r\nProgressCaption=   Titel mit Rand   \r\nProgressFileCopy= Kopiere %x% \r\n"
        "ProgressInfo=\r\n");
  std::string code = "DE";
  LoadLanguageTexts(texts_, code);
  EXPECT_EQ(texts_.ProgressCaption, "Titel mit Rand");
  EXPECT_EQ(texts_.ProgressFileCopy, "Kopiere %x%");
  EXPECT_EQ(texts_.ProgressInfo, "");
  EXPECT_EQ(GetLanguageText(code, "ProgressCaption"), "Titel mit Rand");
  EXPECT_EQ(code, "DE");
}

}  // namespace
}  // namespace zarn
